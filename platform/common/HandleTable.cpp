/*
 * Hands out nonzero 32-bit values that stand for buffers or events. Each CEntry erases its value
 * when it is destroyed, and CView resolves a value back to its target.
 */
#include "platform/HandleTable.h"

CHandleTable::CEntry::~CEntry() {
  if (table_ != nullptr) table_->Remove(value_);
}

std::uint8_t* CHandleTable::CView::Buffer(std::uint32_t value, std::size_t size) const {
  auto it = table_.targets_.find(value);
  // Returns null for an unknown value, for an event entry, or for a buffer smaller than the size
  // asked for.
  if (it == table_.targets_.end() || it->second.data == nullptr || it->second.size < size) return nullptr;
  return it->second.data;
}

CAspiEvent* CHandleTable::CView::Event(std::uint32_t value) const {
  auto it = table_.targets_.find(value);
  return it == table_.targets_.end() ? nullptr : it->second.event;
}

CHandleTable::CEntry CHandleTable::AddBuffer(void* data, std::size_t size) {
  return Add({static_cast<std::uint8_t*>(data), size, nullptr});
}

CHandleTable::CEntry CHandleTable::AddEvent(CAspiEvent& event) { return Add({nullptr, 0, &event}); }

CHandleTable::CEntry CHandleTable::Add(const Target& target) {
  std::lock_guard lock(mutex_);
  // 0 stays "no address"; a value still in use is never handed out twice.
  while (next_ == 0 || targets_.count(next_) != 0) ++next_;
  const std::uint32_t value = next_++;
  targets_[value] = target;
  // The returned entry owns the value, and destroying it calls Remove.
  return CEntry(*this, value);
}

void CHandleTable::Remove(std::uint32_t value) {
  std::lock_guard lock(mutex_);
  targets_.erase(value);
}
