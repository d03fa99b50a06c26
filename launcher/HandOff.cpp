#include "HandOff.h"

#include <filesystem>

#include "LauncherRecord.h"
#include "LauncherStart.h"
#include "LauncherTexts.h"
#include "UpdatePlan.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

// The files directly in it, then the folder; a sub-folder keeps it.
void RemoveFlatFolder(IFileSystem& files, const std::string& systemPath) {
  const std::string host = systemPath.empty() ? "" : files.HostPath(systemPath);
  std::error_code ec;
  if (host.empty() || !fs::is_directory(host, ec)) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(host, ec))
    if (!entry.is_directory(ec)) fs::remove(entry.path(), ec);
  fs::remove(host, ec);
}

// The run-flagged files installed in this run, then the updater unless one of them was it.
void RunPrograms(PlatformContext& platform, const FinishedRun& run, IHandOffView& view) {
  const std::string updater =
      ResolveTargetPath("$INSTDIR", kMainProgramName, run.ownFolder, *platform.folders, *platform.fileSystem);
  for (const UpdateEntry& e : run.entries) {
    if (e.kind != kFileEntry || e.installed == 0 || e.run != 1) continue;
    if (e.targetPath == updater) run.outcome.runMainAfter = false;
    RunFile(platform, e.targetPath, "");
  }
  if (run.outcome.runMainAfter && !RunFile(platform, updater, "")) view.ShowError(LoadLauncherText(IDS_CANNOT_RUN_MAIN));
}

}  // namespace

void FinishUpdate(PlatformContext& platform, const FinishedRun& run, IHandOffView& view,
                  const std::function<bool()>& restartSystem) {
  view.Disappear();
  RunOutcome& outcome = run.outcome;
  outcome.restartNeeded =
      outcome.restartNeeded && view.AskYesNo(FormatLauncherText(IDS_RESTART_QUESTION, outcome.newMainVersion));
  if (!outcome.restartNeeded) RunPrograms(platform, run, view);
  RemoveFlatFolder(*platform.fileSystem, outcome.backupFolder);
  RemoveFlatFolder(*platform.fileSystem, run.workFolder);
  if (outcome.restartNeeded) {
    // A refused restart goes on as if the user had said No.
    if (restartSystem && restartSystem())
      outcome.runMainAfter = false;
    else
      RunPrograms(platform, run, view);
  }
  view.EndLauncher();
}
