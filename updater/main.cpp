// CorvanFirmwareUpdater: the firmware update wizard.
#include <QApplication>
#include <cstdio>

#include "Pages.h"
#include "catalogue/CatalogueDownload.h"
#include "device/BulkPlayer.h"
#include "device/LegacyPlayer.h"
#include "device/OvxLibrary.h"
#include "device/WmdmClient.h"
#include "platform/Platform.h"
#include "shell/Autopilot.h"
#include "shell/UpdaterApp.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);   // the updater takes no arguments of its own
  PlatformContext platform;
  try {
    platform = CreatePlatform();
  } catch (const WorldError& e) {
    std::fprintf(stderr, "CorvanFirmwareUpdater: %s\n", e.what());
    return 2;
  }
  OvxBindDeviceIo(platform.deviceIo.get());
  CBulkPlayer bulk(*platform.deviceIo);
  CUpdaterApp app(platform, CreateWizardPage);
  app.configureHost = [&platform, &bulk](CUpdaterHostDlg& host) {
    UpdateContext& ctx = host.Context();
    ctx.mtpAccess = std::make_shared<CWmdmClient>(*platform.mediaDevices, host.OsKind());
    ctx.legacyDevice = std::make_shared<CLegacyPlayer>([&bulk] { return bulk.GetBulkPlayerVariant(); });
    host.fetchHeadCatalogue = FetchAndListCatalogue;
    InstallDemoHooks(host);
  };
  app.InitInstance();
  const int result = app.ExitInstance();
  OvxBindDeviceIo(nullptr);   // ends a numbered-device connection before its port goes
  return result;
}
