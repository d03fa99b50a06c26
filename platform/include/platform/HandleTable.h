#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

class CAspiEvent;

// 32-bit values that stand for host addresses in the 32-bit address fields of
// the system's records (SRB_BufPointer, SRB_PostProc, EDX of the DOS call):
// a 64-bit address does not fit there. The caller registers a buffer or an
// event and writes the value; the port resolves it, with the buffer's size,
// so a record can never send the port outside what the caller registered.
class CHandleTable {
 public:
  CHandleTable() = default;
  CHandleTable(const CHandleTable&) = delete;
  CHandleTable& operator=(const CHandleTable&) = delete;

  // A registration; the value stops standing for its target when this is destroyed.
  class CEntry {
   public:
    CEntry(CHandleTable& table, std::uint32_t value) : table_(&table), value_(value) {}
    CEntry(CEntry&& other) noexcept : table_(other.table_), value_(other.value_) { other.table_ = nullptr; }
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;
    CEntry& operator=(CEntry&&) = delete;
    ~CEntry();
    std::uint32_t Value() const { return value_; }

   private:
    CHandleTable* table_;
    std::uint32_t value_;
  };

  // The table held locked: what a value stands for stays valid while the view lives.
  class CView {
   public:
    explicit CView(CHandleTable& table) : table_(table), lock_(table.mutex_) {}
    // Null unless the value names a buffer of at least `size` bytes.
    std::uint8_t* Buffer(std::uint32_t value, std::size_t size) const;
    CAspiEvent* Event(std::uint32_t value) const;

   private:
    CHandleTable& table_;
    std::unique_lock<std::mutex> lock_;
  };

  CEntry AddBuffer(void* data, std::size_t size);
  CEntry AddEvent(CAspiEvent& event);
  CView Lock() { return CView(*this); }

 private:
  struct Target {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    CAspiEvent* event = nullptr;
  };
  CEntry Add(const Target& target);
  void Remove(std::uint32_t value);

  std::mutex mutex_;
  std::map<std::uint32_t, Target> targets_;
  std::uint32_t next_ = 0x10000;
};
