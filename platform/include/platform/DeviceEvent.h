#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

// An auto-reset event whose 32-bit handle value can travel through a control
// record byte for byte, the way the maker's drivers are given event handles.
// Every live event is listed under its value in one process-wide table, so a
// driver (real or simulated) holding only the value can signal it.
class CDeviceEvent {
 public:
  // A new event, unsignalled, listed under a value never given out before in this process.
  static std::shared_ptr<CDeviceEvent> Create();
  ~CDeviceEvent();
  CDeviceEvent(const CDeviceEvent&) = delete;
  CDeviceEvent& operator=(const CDeviceEvent&) = delete;

  std::uint32_t Value() const { return value_; }
  void Set();
  // Waits until signalled and resets the event.
  void Wait();
  // As Wait, at most `limit`; false when the time ran out.
  bool WaitFor(std::chrono::milliseconds limit);

 private:
  explicit CDeviceEvent(std::uint32_t value) : value_(value) {}

  const std::uint32_t value_;
  std::mutex mutex_;
  std::condition_variable signalled_;
  bool set_ = false;
};

// The live event listed under a handle value; null when there is none (never
// created, or already closed).
std::shared_ptr<CDeviceEvent> FindDeviceEvent(std::uint32_t value);
// Signals the event listed under a value; false when there is none.
bool SignalDeviceEvent(std::uint32_t value);
