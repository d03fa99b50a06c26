#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

// A manual-reset event, created non-signalled: what an execute request names
// in SRB_PostProc for the ASPI manager to signal when the request is done.
class CAspiEvent {
 public:
  CAspiEvent() = default;
  CAspiEvent(const CAspiEvent&) = delete;
  CAspiEvent& operator=(const CAspiEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event is or becomes signalled within `limit`.
  bool Wait(std::chrono::milliseconds limit);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};
