#pragma once
#include <QEvent>
#include <cstdint>
#include <functional>

class QObject;

// A window message of the wizard: (number, wParam, lParam) as one Qt event.
class CWizardEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  CWizardEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
      : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}
  const unsigned message;
  const std::uintptr_t wParam;
  const std::intptr_t lParam;
};

// PostMessage: queued, returns at once; safe from any thread.
void PostWizardMessage(QObject* target, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
// SendMessage: delivered before returning; from a worker the worker waits.
void SendWizardMessage(QObject* target, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
// A poster of messages to `target` for logic that takes one; posts nothing once the window is gone.
std::function<void(unsigned message)> PostsTo(QObject* target);
// Runs fn on the user-interface thread and waits for it (worker message boxes).
void RunOnUiThread(const std::function<void()>& fn);
