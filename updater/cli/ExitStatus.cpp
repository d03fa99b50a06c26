/*
 * Maps how a package run ended onto the program's exit statuses, and holds the status table that
 * scripts, --help and README share.
 */
#include "cli/ExitStatus.h"

#include "update/PackageWorker.h"

// A posted outcome whose wParam is 1 counts as done; otherwise lParam selects no room or
// connection lost, and any other lParam becomes status 6.
int ExitForPackageOutcome(const PackageOutcome& outcome) {
  if (outcome.post && outcome.wParam == 1) return kExitDone;
  if (outcome.lParam == kPackageNoSpace) return kExitNoRoom;
  if (outcome.lParam == kPackageConnectionLost) return kExitServer;
  return kExitPackage;
}

const char* ExitStatusTable() {
  return "   0  done, or already up to date\n"
         "   1  usage error\n"
         "   2  no player connected\n"
         "   3  the server cannot be reached (or the connection was lost)\n"
         "   4  no update information for the player, or the choice is not offered\n"
         "   5  not enough room on the player\n"
         "   6  download or package failed\n"
         "   7  formatting failed\n"
         "   8  installation failed\n"
         "   9  a player is connected, but you do not have permission to use it\n"
         "  10  cancelled: a question was answered No, or another program holds the player\n"
         "  11  the simulated world (CORVAN_WORLD) could not be read\n";
}
