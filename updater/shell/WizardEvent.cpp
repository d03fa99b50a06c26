/*
 * Carries the wizard's window messages as Qt events of one registered type, either posted to a
 * queue or delivered synchronously on the user-interface thread.
 */
#include "shell/WizardEvent.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

QEvent::Type CWizardEvent::EventType() {
  // The type is registered on the first call only; CWizardPage::event recognises messages by it.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostWizardMessage(QObject* target, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (target) QCoreApplication::postEvent(target, new CWizardEvent(message, wParam, lParam));
}

std::function<void(unsigned)> PostsTo(QObject* target) {
  // The QPointer becomes null once the target is destroyed, and PostWizardMessage then posts
  // nothing.
  return [window = QPointer<QObject>(target)](unsigned message) { PostWizardMessage(window.data(), message); };
}

void RunOnUiThread(const std::function<void()>& fn) {
  auto* app = QCoreApplication::instance();
  // The function is called directly on the user-interface thread because a blocking queued call to
  // its own thread would never return.
  if (!app || QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

void SendWizardMessage(QObject* target, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!target) return;
  // Capturing by reference is sound because the caller waits until the lambda has run.
  RunOnUiThread([&] {
    CWizardEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
  });
}
