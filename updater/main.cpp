// CorvanFirmwareUpdater: the firmware update wizard.
#include <QApplication>
#include <cstdio>

#include "Pages.h"
#include "catalogue/CatalogueDownload.h"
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
  CUpdaterApp app(platform, CreateWizardPage);
  app.configureHost = [](CUpdaterHostDlg& host) {
    host.fetchHeadCatalogue = FetchAndListCatalogue;
    InstallDemoHooks(host);
  };
  app.InitInstance();
  return app.ExitInstance();
}
