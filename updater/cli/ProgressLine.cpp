/*
 * Formats transfer and step progress as text and prints it through CProgressPrinter. On a
 * terminal, the printer redraws one line in place; otherwise it writes plain lines. The free
 * functions build the text of each line, while Bytes and Steps decide when to print. Draw
 * overwrites the current line and marks it open, and End, which the destructor also runs, closes
 * an open line with a newline.
 */
#include "cli/ProgressLine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// A zero length gives 0 and a position at or past the end gives 100, so 512 of 2048 gives 25.
int Percent(std::uint64_t position, std::uint64_t length) {
  if (length == 0) return 0;
  if (position >= length) return 100;
  return static_cast<int>(static_cast<long double>(position) * 100 / length);   // no overflow for huge sizes
}

std::string Bar(int percent, int width) {
  width = std::max(width, 0);
  // Filled cells are rounded down, so 25 % of 30 cells fills 7; the bar is the width plus two
  // bracket characters, with dots for the rest.
  const int full = std::clamp(percent, 0, 100) * width / 100;
  std::string bar(static_cast<std::size_t>(width) + 2, '.');
  bar.front() = '[';
  bar.back() = ']';
  std::fill_n(bar.begin() + 1, full, '#');
  return bar;
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kRedrawSeconds = 0.1;   // a terminal line is redrawn at most ten times a second

}  // namespace

std::string RateText(double bytesPerSecond) {
  char text[32];
  if (!std::isfinite(bytesPerSecond) || bytesPerSecond < 0) return "-- B/s";
  if (bytesPerSecond >= 1024.0 * 1024)
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024.0 * 1024));
  else if (bytesPerSecond >= 1024)
    std::snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1024);
  else
    std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  return text;
}

std::string DurationText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 360000) return "--:--";
  // Rounded up to whole seconds, so 0.2 s shows as 0:01 and 3725 s shows as 1:02:05.
  const long total = std::lround(std::ceil(seconds));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

std::string TransferLine(std::uint64_t position, std::uint64_t length, double elapsed, int width) {
  const int percent = Percent(position, length);
  const double rate = elapsed > 0 ? static_cast<double>(position) / elapsed : -1;
  // The time left stays -1, shown as --:--, until a positive rate exists.
  const double left = rate > 0 && length >= position ? static_cast<double>(length - position) / rate : -1;
  char pct[8];
  std::snprintf(pct, sizeof pct, "%3d %%", percent);
  return Bar(percent, width) + " " + pct + "  " + RateText(rate) + "  " + DurationText(left) + " left";
}

std::string StepLine(int done, int total, int width) {
  const int percent = total > 0 ? Percent(static_cast<std::uint64_t>(std::max(done, 0)), static_cast<std::uint64_t>(total)) : 0;
  char text[48];
  std::snprintf(text, sizeof text, " %3d %%  step %d of %d", percent, done, total);
  return Bar(percent, width) + text;
}

CProgressPrinter::CProgressPrinter(std::ostream& out, bool terminal, std::string label, Clock clock)
    : out_(out), terminal_(terminal), label_(std::move(label)), clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {}

void CProgressPrinter::Draw(const std::string& line) {
  out_ << "\r\033[K" << label_ << ": " << line << std::flush;
  open_ = true;
}

void CProgressPrinter::Bytes(std::uint64_t position, std::uint64_t length) {
  const double now = clock_();
  // The start time resets on the first call and whenever the position returns to 0, which also
  // lets plain output start again from 0 %.
  if (start_ < 0 || position == 0) {   // a new transfer begins at 0
    start_ = now;
    lastTenth_ = -1;
  }
  const int percent = Percent(position, length);
  if (terminal_) {
    const bool last = length != 0 && position >= length;
    // Redraws are throttled, but the call at full length always draws, so the bar ends at 100 %.
    if (!last && lastDraw_ >= 0 && now - lastDraw_ < kRedrawSeconds) return;
    lastDraw_ = now;
    Draw(TransferLine(position, length, now - start_));
    return;
  }
  // Plain output prints only on reaching a new tenth, so 35 % gives tenth 3 and is printed once,
  // as 30 %.
  const int tenth = percent / 10;
  if (tenth <= lastTenth_) return;
  lastTenth_ = tenth;
  const double elapsed = now - start_;
  const double rate = elapsed > 0 ? static_cast<double>(position) / elapsed : -1;
  out_ << label_ << ": " << tenth * 10 << " % (" << position << " of " << length << " bytes, " << RateText(rate)
       << ")\n" << std::flush;
}

void CProgressPrinter::Steps(int done, int total) {
  if (terminal_) {
    Draw(StepLine(done, total));
    return;
  }
  // Plain output skips step counts that repeat or go backwards.
  if (done <= lastStep_) return;
  lastStep_ = done;
  out_ << label_ << ": step " << done << " of " << total << "\n" << std::flush;
}

void CProgressPrinter::End() {
  if (!open_) return;
  out_ << "\n" << std::flush;
  open_ = false;
}
