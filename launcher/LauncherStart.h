#pragma once
#include <functional>
#include <string>
#include <vector>

struct PlatformContext;

// The launcher process from its start to its end: its one argument, the
// programs it starts, the restart mode, and its abrupt end.

// The name of the single-instance mutex and of the launcher window's class.
inline constexpr const char* kLauncherInstanceName = "FirmwareUpdaterlauncherWnd";
inline constexpr const char* kRestartArgument = "MAIN_PROGRAM_RESTART";
inline constexpr int kRestartCloseMs = 3000;   // the updater's time to close, then as long again

// The first argument that starts with neither "/" nor "-" is exactly "MAIN_PROGRAM_RESTART".
bool IsRestartMode(const std::vector<std::string>& args);

// Opens an existing file through the desktop: a program is started with
// `params` as its arguments (split at blanks), any other file goes to its
// opener. `path` is in the system's form or a host path.
bool RunFile(PlatformContext& platform, const std::string& path, const std::string& params);
// Starts the registry's "ProgramPath"; false when it is missing, not text or empty.
bool StartMainProgram(PlatformContext& platform);

// Closes a running updater (found by its instance mutex), waits, and starts
// "ProgramPath". `wait` sleeps for the milliseconds given.
void RunRestartSequence(PlatformContext& platform, const std::function<void(int ms)>& wait);

// Ends this process at once with exit code 0, from any thread.
[[noreturn]] void TerminateOwnProcess();
