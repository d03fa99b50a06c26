// CorvanFirmwareUpdater: the firmware update wizard.
#include <QApplication>
#include <cstdio>

#include "Pages.h"
#include "device/BulkPlayer.h"
#include "device/OvxLibrary.h"
#include "platform/Platform.h"
#include "platform/QtTranslation.h"
#include "shell/Autopilot.h"
#include "shell/StringTable.h"
#include "shell/UpdaterApp.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);   // the updater takes no arguments of its own
  InstallQtTranslation(qt, Strings());
  PlatformContext platform;
  try {
    platform = CreatePlatform();
  } catch (const WorldError& e) {
    std::fprintf(stderr, "CorvanFirmwareUpdater: %s\n", e.what());
    return 2;
  }
  // The network library loads beside the wizard's set-up instead of ahead of
  // the head catalogue. Qt has loaded its plugins by now: a load of theirs
  // would wait for this one.
  platform.internet->Prepare();
  OvxBindDeviceIo(platform.deviceIo.get());
  OvxSetTraceFile(platform.fileSystem->HostPath(platform.CacheFolder() + "\\" + kOvxTraceName));
  CBulkPlayer bulk(*platform.deviceIo);
  int legacyDirectMode = 0;   // how legacy players are reached: 0 driver, 1 bulk pipes
  WizardServices services = ProgramServices(platform, bulk, legacyDirectMode);
  AddDemoServices(services);
  CUpdaterApp app(platform, MakePageFactory(bulk, legacyDirectMode), std::move(services));
  app.InitInstance();
  const int result = app.ExitInstance();
  OvxBindDeviceIo(nullptr);   // ends a numbered-device connection before its port goes
  return result;
}
