#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Top-level windows of the desktop, found by exact title or class.
using WindowId = std::uint64_t;   // 0: none

class IWindowFinder {
 public:
  virtual ~IWindowFinder() = default;
  // Empty title or class: not part of the match.
  virtual WindowId Find(const std::string& className, const std::string& title) = 0;
  // Topmost, then at once not topmost: the window comes to the front.
  virtual bool BringToTop(WindowId window) = 0;
  virtual bool PostClose(WindowId window) = 0;
  // The top-level windows a process has shown; none where that cannot be told.
  virtual std::vector<WindowId> WindowsOfProcess(std::uint32_t) { return {}; }
};
