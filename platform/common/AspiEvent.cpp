/*
 * A manual-reset event. Set wakes every waiter and stays signalled until Reset, and Wait reports
 * whether the event was set within the limit.
 */
#include "platform/AspiEvent.h"

void CAspiEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  changed_.notify_all();
}

void CAspiEvent::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool CAspiEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

bool CAspiEvent::Wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return signalled_; });
}
