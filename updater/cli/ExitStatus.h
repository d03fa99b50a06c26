#pragma once
#include <cstdint>

struct PackageOutcome;

// The program's exit statuses, for scripts: the one table (also in --help and README).
enum ExitStatus : int {
  kExitDone = 0,            // done, or nothing to do (up to date)
  kExitUsage = 1,           // the command line is wrong
  kExitNoPlayer = 2,        // no player connected
  kExitServer = 3,          // the maker's server cannot be reached
  kExitNoUpdate = 4,        // no update information for the player, or the offer is not available
  kExitNoRoom = 5,          // not enough room on the player
  kExitPackage = 6,         // the download or the package failed
  kExitFormat = 7,          // formatting failed
  kExitInstall = 8,         // installation failed
  kExitNoAccess = 9,        // a player is connected, but the user may not open it
  kExitCancelled = 10,      // a question was answered No, or another program holds the player
  kExitSetup = 11,          // the simulated world could not be read
};

// The status for the end of a package run that did not succeed.
int ExitForPackageOutcome(const PackageOutcome& outcome);
// One line per status, as --help and README list them.
const char* ExitStatusTable();
