// CorvanFirmwareUpdater: the firmware update wizard.
#include <QApplication>
#include <cstdio>

#include "Pages.h"
#include "catalogue/CatalogueHost.h"
#include "device/BulkPlayer.h"
#include "device/DeviceNotices.h"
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
  OvxSetTraceFile(platform.fileSystem->HostPath(platform.CacheFolder() + "\\" + kOvxTraceName));
  CBulkPlayer bulk(*platform.deviceIo);
  // The factory runs inside the app's InitInstance, once `app` exists.
  CUpdaterApp app(platform, [&bulk, &app](int id, CUpdaterHostDlg& host) {
    return MakePageFactory(bulk, app.legacyDirectMode)(id, host);
  });
  app.configureHost = [&platform, &bulk, &app](CUpdaterHostDlg& host) {
    UpdateContext& ctx = host.Context();
    ctx.mtpAccess = std::make_shared<CWmdmClient>(*platform.mediaDevices, host.OsKind());
    ctx.legacyDevice = std::make_shared<CLegacyPlayer>([&bulk] { return bulk.GetBulkPlayerVariant(); });
    host.fetchHeadCatalogue = [](CUpdaterHostDlg& h) { FetchAndListCatalogue(h); };
    host.checkCatalogue = [](CUpdaterHostDlg& h, bool userRequest) { return CheckCatalogue(h, userRequest); };
    WireRecognition(host, bulk, app.legacyDirectMode);
    if (platform.deviceChanges) new CDeviceNotices(host, *platform.deviceChanges);   // a child of the host
    InstallDemoHooks(host);
  };
  app.InitInstance();
  const int result = app.ExitInstance();
  OvxBindDeviceIo(nullptr);   // ends a numbered-device connection before its port goes
  return result;
}
