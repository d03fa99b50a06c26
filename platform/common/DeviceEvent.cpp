/*
 * Auto-reset events that code holding only a number can find and signal. Create registers each
 * event under a fresh value in a process-wide table. The table keeps only weak pointers, so it
 * never keeps an event alive. The destructor erases the entry, and SignalDeviceEvent looks a value
 * up and sets that event.
 */
#include "platform/DeviceEvent.h"

#include <map>

namespace {

// Values start high and skip 0 and 0xFFFFFFFF, which callers read as "no handle".
constexpr std::uint32_t kFirstValue = 0x1000;

struct EventTable {
  std::mutex mutex;
  std::map<std::uint32_t, std::weak_ptr<CDeviceEvent>> events;
  std::uint32_t next = kFirstValue;

  std::uint32_t Reserve() {
    while (next == 0 || next == 0xFFFFFFFFu || events.count(next) != 0) ++next;
    return next++;
  }
};

EventTable& Table() {
  static EventTable* table = new EventTable;   // outlives every static that may close an event at exit
  return *table;
}

}  // namespace

std::shared_ptr<CDeviceEvent> CDeviceEvent::Create() {
  EventTable& table = Table();
  std::lock_guard lock(table.mutex);
  // The value is reserved and stored under the same lock, so two Create calls never get the same
  // value.
  std::shared_ptr<CDeviceEvent> event(new CDeviceEvent(table.Reserve()));
  table.events[event->value_] = event;
  return event;
}

CDeviceEvent::~CDeviceEvent() {
  EventTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.events.erase(value_);
}

void CDeviceEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  signalled_.notify_one();   // auto-reset: one waiter takes it
}

void CDeviceEvent::Wait() {
  std::unique_lock lock(mutex_);
  signalled_.wait(lock, [this] { return set_; });
  // Wait takes the signal, so the next waiter blocks until the event is set again.
  set_ = false;
}

bool CDeviceEvent::WaitFor(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!signalled_.wait_for(lock, limit, [this] { return set_; })) return false;
  set_ = false;
  return true;
}

std::shared_ptr<CDeviceEvent> FindDeviceEvent(std::uint32_t value) {
  EventTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.events.find(value);
  // lock() gives null for an event whose destructor has started but has not yet erased its entry.
  return it == table.events.end() ? nullptr : it->second.lock();
}

bool SignalDeviceEvent(std::uint32_t value) {
  auto event = FindDeviceEvent(value);
  if (!event) return false;
  event->Set();
  return true;
}
