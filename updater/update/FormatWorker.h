#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Formatter.h"

class CFormatPage;
class IUiPort;
class IWindowFinder;

// Process-wide format state, shared by the worker, the format callback and the page.
struct CFormatState {
  std::atomic<CFormatPage*> formatPage{nullptr};   // where the callback sends its progress
  std::atomic<int> formatResult{-1};                // -1 pending, 0 failed, 1 formatted
  int formatProgressCount = 0;                      // user-interface thread only
  std::atomic<bool> stopRequested{false};           // the page is going away: end the format early
};
CFormatState& FormatState();

// The progress callback given to the formatter: every call sends
// UM_FORMAT_PROGRESS to `formatPage` and waits for it; kFormatDone records
// the result. Goes on unless the page is going away.
bool FormatCallback(FormatCommand command, std::uint32_t subAction, std::uint32_t argument);

// "FAT", then once more "FAT32" when the first attempt fails or reports no
// result. True when an attempt reported success.
bool FormatFatThenFat32(IFormatter& formatter, const std::string& root, const std::string& label);

// The media manager check: asks a "MediaDock" window to close, and returns 1
// after telling the user about the first "MediaDock 2".."MediaDock 9" window found.
int CheckMediaManager(IWindowFinder& windows, IUiPort& ui);

// The worker's thread body: formats the player of the page's update record
// and posts UM_FORMAT_DONE to the page (not when the MTP module fails).
void FormatWorker(CFormatPage& page);
