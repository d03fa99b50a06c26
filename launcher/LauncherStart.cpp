/*
 * Starts programs through the platform's shell, recognises the restart argument, and runs the
 * restart sequence. In that sequence an updater is found by probing its named mutex, closed by
 * program name, and the main program is started from the registry path. TerminateOwnProcess uses
 * _exit, so no destructors or atexit handlers run.
 */
#include "LauncherStart.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "LauncherRecord.h"
#include "ProcessCloser.h"
#include "UpdatePlan.h"
#include "platform/Platform.h"

namespace {

constexpr const char* kUpdaterInstanceMutex = "MTPupdater";
constexpr std::size_t kMaxProgramPath = 255;

std::vector<std::string> SplitParams(const std::string& params) {
  std::istringstream words(params);
  std::vector<std::string> args;
  for (std::string word; words >> word;) args.push_back(word);
  return args;
}

// The updater shows no window a lookup could name, but it holds its instance mutex.
bool UpdaterRunning(INamedMutexes& mutexes) {
  // Creating the mutex is the probe: it reports whether another process made it first.
  const auto probe = mutexes.Create(kUpdaterInstanceMutex, false);
  return probe && probe->AlreadyExisted();
}

}  // namespace

bool IsRestartMode(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg.empty() || (arg[0] != '/' && arg[0] != '-')) return arg == kRestartArgument;
  return false;
}

bool RunFile(PlatformContext& platform, const std::string& path, const std::string& params) {
  const std::string host = platform.fileSystem->HostPath(path);
  std::error_code ec;
  if (host.empty() || !std::filesystem::is_regular_file(host, ec)) return false;
  // A file the user may execute is started with its parameters; any other file goes to its opener
  // and params are dropped.
  if (access(host.c_str(), X_OK) == 0) return platform.shell->Start(host, SplitParams(params));
  return platform.shell->Open(host);
}

bool StartMainProgram(PlatformContext& platform) {
  const auto value = platform.registry->GetValue(RegRoot::HKCU, kLauncherKey, "ProgramPath");
  if (!value || !value->IsStringType() || value->text.empty() || value->text.size() > kMaxProgramPath) return false;
  return RunFile(platform, value->text, "");
}

void RunRestartSequence(PlatformContext& platform, const std::function<void(int ms)>& wait) {
  // The updater is closed only when its mutex exists; the main program is started either way and
  // the result is not used.
  if (UpdaterRunning(*platform.mutexes)) {
    CloseByName(*platform.processes, kMainProgramName, kRestartCloseMs);
    wait(kRestartCloseMs);
  }
  StartMainProgram(platform);
}

void TerminateOwnProcess() { _exit(0); }
