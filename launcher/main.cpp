// FwLauncher: brings the updater up to date, then starts it.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <thread>

#include "LauncherDlg.h"
#include "LauncherSettings.h"
#include "LauncherStart.h"
#include "LauncherTexts.h"
#include "platform/Platform.h"
#include "platform/QtTranslation.h"

namespace {

// Activates the first launcher's window where it shows one; says nothing.
void RaiseFirstLauncher(PlatformContext& platform) {
  if (const WindowId first = platform.windows->Find(kLauncherInstanceName, "")) platform.windows->BringToTop(first);
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);   // before Qt takes its own options out
  PlatformContext platform;
  try {
    platform = CreatePlatform();
  } catch (const WorldError& e) {
    std::fprintf(stderr, "FwLauncher: %s\n", e.what());
    return 2;
  }
  const auto instance = platform.mutexes->Create(kLauncherInstanceName, true);
  if (instance && instance->AlreadyExisted()) {
    RaiseFirstLauncher(platform);
    return 0;
  }
  if (IsRestartMode(args)) {
    RunRestartSequence(platform, Sleep);
    return 0;
  }
  QApplication qt(argc, argv);
  InstallQtTranslation(qt, LauncherTable());
  QCoreApplication::setApplicationName(kLauncherInstanceName);   // the window class a second launcher looks for
  CLauncherDlg window(platform, LauncherSettings(platform.installFolder));
  window.Start();
  return qt.exec();
}
