#pragma once
#include <mutex>
#include <string>

// A text field that a worker thread writes while the user-interface thread reads it.
class SharedText {
 public:
  SharedText() = default;
  SharedText(const SharedText&) = delete;
  SharedText& operator=(const SharedText&) = delete;
  SharedText& operator=(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    return *this;
  }
  std::string get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return text_.empty();
  }
  void clear() { *this = std::string(); }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};
