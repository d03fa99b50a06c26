/*
 * Declares the Qt-backed event loop. Its notifiers and timers are children of it and are kept by
 * id, so they can be disabled or stopped before they are deleted.
 */
#pragma once
#include <QObject>
#include <map>

#include "platform/StreamSocket.h"

class QSocketNotifier;
class QTimer;

// The launcher's sockets and timers on Qt's event loop of this thread.
class CQtEventLoop : public QObject, public IEventLoop {
 public:
  explicit CQtEventLoop(QObject* parent = nullptr) : QObject(parent) {}
  ~CQtEventLoop() override;

  void Post(std::function<void()> fn) override;
  int Watch(int fd, bool forWrite, std::function<void()> ready) override;
  void Unwatch(int watchId) override;
  int SingleShot(int ms, std::function<void()> fn) override;
  void Cancel(int timerId) override;

 private:
  // Shared by watches and timers, so an id names at most one of them; ids start at 1.
  int next_ = 1;
  std::map<int, QSocketNotifier*> watches_;
  std::map<int, QTimer*> timers_;
};
