#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

// "1.5 MB/s", "12.0 KB/s", "800 B/s".
std::string RateText(double bytesPerSecond);
// "0:07", "12:34", "1:02:03"; "--:--" when unknown (negative or not finite).
std::string DurationText(double seconds);
// The terminal line of a transfer: bar, percentage, rate and time left.
// `elapsed` is the seconds since the transfer began; `width` the bar's cells.
std::string TransferLine(std::uint64_t position, std::uint64_t length, double elapsed, int width = 30);
// The terminal line of work done in steps.
std::string StepLine(int done, int total, int width = 30);

// Draws one phase's progress: a redrawn line on a terminal, otherwise plain
// lines, one per 10 % of a transfer and one per step.
class CProgressPrinter {
 public:
  using Clock = std::function<double()>;   // seconds, monotonic
  CProgressPrinter(std::ostream& out, bool terminal, std::string label, Clock clock = {});
  ~CProgressPrinter() { End(); }
  CProgressPrinter(const CProgressPrinter&) = delete;
  CProgressPrinter& operator=(const CProgressPrinter&) = delete;

  void Bytes(std::uint64_t position, std::uint64_t length);
  void Steps(int done, int total);
  void End();   // ends the terminal line

 private:
  void Draw(const std::string& line);

  std::ostream& out_;
  bool terminal_;
  std::string label_;
  Clock clock_;
  double start_ = -1;
  double lastDraw_ = -1;
  int lastTenth_ = -1;
  int lastStep_ = -1;
  bool open_ = false;   // a terminal line waits for its end
};
