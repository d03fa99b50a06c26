/*
 * Implements the platform event-loop interface with Qt objects that are children of this object.
 * Posted work goes through a queued invocation, socket watches use QSocketNotifier, and timers use
 * a single-shot QTimer. Watches and timers draw ids from one counter and are found through two
 * maps.
 */
#include "QtEventLoop.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

CQtEventLoop::~CQtEventLoop() {
  // Disabling the notifiers keeps any of them from firing while QObject's destructor deletes its
  // children.
  for (auto& [id, n] : watches_) n->setEnabled(false);
}

void CQtEventLoop::Post(std::function<void()> fn) {
  // Queued, so fn runs on a later pass of this object's thread loop and never inside the caller.
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

int CQtEventLoop::Watch(int fd, bool forWrite, std::function<void()> ready) {
  const int id = next_++;
  auto* notifier = new QSocketNotifier(fd, forWrite ? QSocketNotifier::Write : QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [ready = std::move(ready)] { ready(); });
  watches_[id] = notifier;
  return id;
}

void CQtEventLoop::Unwatch(int watchId) {
  const auto w = watches_.find(watchId);
  if (w == watches_.end()) return;
  w->second->setEnabled(false);
  w->second->deleteLater();   // it may be the one whose signal is running
  watches_.erase(w);
}

int CQtEventLoop::SingleShot(int ms, std::function<void()> fn) {
  const int id = next_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, id, fn = std::move(fn)] {
    // The timer forgets itself before fn runs, so fn may arm a new timer, and a Cancel of this id
    // then does nothing.
    Cancel(id);
    fn();
  });
  timers_[id] = timer;
  timer->start(ms);
  return id;
}

void CQtEventLoop::Cancel(int timerId) {
  const auto t = timers_.find(timerId);
  if (t == timers_.end()) return;
  t->second->stop();
  // Deferred like a watch, since Cancel is also called from this timer's own timeout.
  t->second->deleteLater();
  timers_.erase(t);
}
