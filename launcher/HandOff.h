#pragma once
#include <functional>
#include <string>
#include <vector>

#include "UpdateList.h"

struct PlatformContext;

// What a run leaves for the hand-off.
struct RunOutcome {
  bool runMainAfter = true;
  bool restartNeeded = false;    // the installation asks for a system restart
  std::string newMainVersion;    // the updater's listed version; "" when none is listed
  std::string backupFolder;      // system path; "" until the installation makes one
};

struct FinishedRun {
  RunOutcome& outcome;
  const std::vector<UpdateEntry>& entries;   // with installed set for what this run put in place
  std::string ownFolder;                     // the launcher's folder
  std::string workFolder;                    // system path
};

// The launcher window as the hand-off uses it.
class IHandOffView {
 public:
  virtual ~IHandOffView() = default;
  virtual void Disappear() = 0;
  virtual bool AskYesNo(const std::string& question) = 0;   // true: Yes
  virtual void ShowError(const std::string& text) = 0;      // owned by the desktop
  virtual void EndLauncher() = 0;
};

// The end of every run, once the connection is closed: the restart
// question, the programs to run (the updater from the launcher's own
// folder), the backup and work folders emptied and removed, the restart
// (`restartSystem`: false when refused), the end of the launcher.
void FinishUpdate(PlatformContext& platform, const FinishedRun& run, IHandOffView& view,
                  const std::function<bool()>& restartSystem);
