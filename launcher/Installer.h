#pragma once
#include <functional>
#include <string>
#include <vector>

#include "HandOff.h"
#include "UpdateList.h"

struct PlatformContext;

enum FailureReason : int { kNoFailure = 0, kNoHost = 1, kNetwork = 2, kDiskFull = 3, kBadFile = 5, kCannotReplace = 6 };

struct InstallJob {
  PlatformContext& platform;
  std::vector<UpdateEntry>& entries;   // downloaded; installed is set here
  RunOutcome& outcome;                 // restartNeeded, runMainAfter, backupFolder
  std::string workFolder;              // system path
  std::function<void()> letMessageThrough;   // keeps the window painted between entries
};

struct InstallEnd {
  bool done = false;                   // else failed
  int reason = kNoFailure;             // 0 where a failure has none (a package that would not start)
};

// Every download is checked (size, MD5, the maker's signature) before the
// first target changes; then the files are put in place, each beside itself
// and renamed over the old one, with backups recorded in a journal; any
// failure puts every backup back. Then the registry lines of a signed
// "registry.update" and a listed package.
InstallEnd InstallEntries(InstallJob& job);

// A journal left by a run that was killed while it installed: its backups
// are put back. False when one could not be, and the backups must stay.
bool UndoInterruptedInstall(PlatformContext& platform, const std::string& workFolder);

// The backup folder of a run: "cFWOLD" in the work folder.
std::string BackupFolderOf(const std::string& workFolder);
