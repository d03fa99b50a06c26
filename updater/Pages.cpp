/*
 * Makes the wizard's pages from dialog ids and gives the program its device-facing services.
 * CreateWizardPage builds each page from the host alone. MakePageFactory wraps it so that the
 * connect and install pages also get the bulk player and the legacy direct-mode flag, while every
 * other id falls through to CreateWizardPage. ProgramServices fills the host's callbacks: device
 * objects and notices, head catalogue, recognition and the catalogue check. The bulk player, flag
 * and platform are captured by reference, so they must outlive the factory and the services.
 */
#include "Pages.h"

#include "device/ConnectPage.h"
#include "catalogue/CatalogueHost.h"
#include "device/BulkPlayer.h"
#include "device/DeviceNotices.h"
#include "device/LegacyPlayer.h"
#include "device/RecognitionHost.h"
#include "device/WmdmClient.h"
#include "shell/Messages.h"
#include "shell/ShellPages.h"
#include "update/ModePages.h"
#include "update/UpdatePages.h"

namespace {
// Turns every case of the switch below into one line; each page type needs a constructor that
// takes only the host.
template <class Page>
std::unique_ptr<CWizardPage> Make(CUpdaterHostDlg& host) {
  return std::make_unique<Page>(host);
}
}  // namespace

std::unique_ptr<CWizardPage> CreateWizardPage(int id, CUpdaterHostDlg& host) {
  switch (id) {
    case IDD_WELCOME: return Make<CWelcomePage>(host);
    case IDD_CONNECT: return Make<CConnectPage>(host);
    case IDD_FOUND_DEVICE: return Make<CFoundDevicePage>(host);
    case IDD_DOWNLOAD: return Make<CDownloadPage>(host);
    case IDD_FORMAT: return Make<CFormatPage>(host);
    case IDD_INSTALL: return Make<CInstallPage>(host);
    case IDD_UP_TO_DATE: return Make<CUpToDatePage>(host);
    case IDD_NEW_FIRMWARE: return Make<CNewFirmwarePage>(host);
    case IDD_COMPLETION: return Make<CCompletionPage>(host);
    case IDD_FAILURE: return Make<CFailurePage>(host);
    case IDD_FORMAT_WARNING: return Make<CFormatWarningPage>(host);
    case IDD_CANCELLED: return Make<CCancelledPage>(host);
    case IDD_MANUAL_UPDATE: return Make<CManualUpdatePage>(host);
    case IDD_MANUAL_CONFIRM: return Make<CManualConfirmPage>(host);
    case IDD_NO_SPACE: return Make<CNoSpacePage>(host);
    case IDD_CONNECTION_REQUIRED: return Make<CConnectionRequiredPage>(host);
    case IDD_MODE_WARNING: return Make<CModeWarningPage>(host);
    case IDD_MODE_CONFIRM: return Make<CModeConfirmPage>(host);
    case IDD_PFD_WARNING: return Make<CPfdWarningPage>(host);
    case IDD_MODE_SELECT: return Make<CModeSelectPage>(host);
    // An id not listed here gives no page, so a caller must be ready for nullptr.
    default: return nullptr;
  }
}

PageFactory MakePageFactory(CBulkPlayer& bulk, int& legacyDirectMode) {
  // The lambda holds references, so pages made later see the flag's value at that time, not at
  // factory creation.
  return [&bulk, &legacyDirectMode](int id, CUpdaterHostDlg& host) -> std::unique_ptr<CWizardPage> {
    if (id == IDD_CONNECT) return std::make_unique<CConnectPage>(host, CRecognitionServices{host, bulk, legacyDirectMode});
    if (id == IDD_INSTALL) return std::make_unique<CInstallPage>(host, &bulk, &legacyDirectMode);
    return CreateWizardPage(id, host);
  };
}

WizardServices ProgramServices(PlatformContext& platform, CBulkPlayer& bulk, int& legacyDirectMode) {
  WizardServices services;
  services.prepareHost = [&platform, &bulk](CUpdaterHostDlg& host) {
    UpdateContext& ctx = host.Context();
    ctx.mtpAccess = std::make_shared<CWmdmClient>(*platform.mediaDevices, host.OsKind());
    // The variant is asked of the bulk player on each call, not once here, so it follows later
    // changes to the bulk player.
    ctx.legacyDevice = std::make_shared<CLegacyPlayer>([&bulk] { return bulk.GetBulkPlayerVariant(); });
    // Made only when the platform reports device changes; it is not deleted here, as the host is
    // its parent.
    if (platform.deviceChanges) new CDeviceNotices(host, *platform.deviceChanges);   // a child of the host
  };
  services.fetchHeadCatalogue = [](CUpdaterHostDlg& host) { FetchAndListCatalogue(host); };
  services.recognisePlayer = [&bulk, &legacyDirectMode](CUpdaterHostDlg& host) {
    CRecognitionServices recognition{host, bulk, legacyDirectMode};
    RecognisePlayer(recognition);
  };
  services.checkCatalogue = [](CUpdaterHostDlg& host, bool userRequest) { return CheckCatalogue(host, userRequest); };
  return services;
}
