#include "update/UpdatePages.h"

#include <QCheckBox>

#include "shell/AppServices.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"

namespace {
constexpr int kLegacyPlayer = 3;
constexpr int kMinimumBattery = 2;

std::string FormatModel(std::string pattern, const std::string& model) {
  if (auto at = pattern.find("%s"); at != std::string::npos) pattern.replace(at, 2, model);
  return pattern;
}
}  // namespace

// ---- shared navigation

void CUpdatePage::ShowByVerdict() {
  const int verdict = Ctx().versionVerdict;
  Show(verdict == 2 ? IDD_NEW_FIRMWARE : verdict == 1 ? IDD_UP_TO_DATE : IDD_WELCOME);
}

void CUpdatePage::BackToDevice() { host_.BackToDevicePage(); }

void CUpdatePage::CancelAtOnce() { Show(IDD_CANCELLED); }

void CUpdatePage::StartPackage(int recovery) {
  Ctx().recoveryChosen = recovery;
  Show(IDD_DOWNLOAD);
}

// ---- Player found (105)

CFoundDevicePage::CFoundDevicePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FOUND_DEVICE, host) {
  OnCommand(IDC_NEXT, [this] {
    UpdateContext& ctx = Ctx();
    if (ctx.deviceKind == kLegacyPlayer) {
      if (host_.readBatteryLevel) ctx.batteryLevel = host_.readBatteryLevel(host_);
      if (ctx.batteryLevel < kMinimumBattery) {
        host_.Ui().MessageBox(FormatModel(LoadString(IDS_LOW_BATTERY), ctx.modelName),
                              LoadString(IDS_WARNING_CAPTION), MB_OK);
        return;
      }
    }
    GoOn();
  });
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
  OnCommand(IDC_MODE_CHANGE, [this] {
    if (Ctx().operationKind == 1) Show(IDD_MODE_WARNING);
    else if (Ctx().operationKind == 2) Show(IDD_MODE_SELECT);
  });
}

void CFoundDevicePage::GoOn() {
  Ctx().operationKind = 0;
  Ctx().targetMode = 0;
  ShowByVerdict();
}

// PreparePage: FoundDevicePage.cpp

// ---- Download and extraction (106)

CDownloadPage::CDownloadPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_DOWNLOAD, host) {
  OnCommand(IDC_NEXT, [this] {
    Ctx().manualPackage = 0;
    ShowByVerdict();
  });
  OnCommand(IDC_BACK, [this] { BackToDevice(); });
}

void CDownloadPage::PreparePage() { SetStandardTexts(112, 113); }

// ---- Formatting (107) and installing (108): the workers decide

CFormatPage::CFormatPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FORMAT, host) {}
void CFormatPage::PreparePage() { SetStandardTexts(114, 115); }

CInstallPage::CInstallPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_INSTALL, host) {}
void CInstallPage::PreparePage() { SetStandardTexts(116, 117, 118); }

// ---- Same firmware (109) and newer firmware (110)

CUpToDatePage::CUpToDatePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_UP_TO_DATE, host) {
  OnCommand(IDC_REINSTALL, [this] { StartPackage(0); });
  OnCommand(IDC_RECOVERY, [this] { StartPackage(1); });
  OnCommand(IDC_BACK, [this] { BackToDevice(); });
  connect(IncludeFontsBox(), &QCheckBox::toggled, this, [this](bool on) { Ctx().includeFonts = on ? 1 : 0; });
}

void CUpToDatePage::PreparePage() { SetStandardTexts(119, 120, 121); }

CNewFirmwarePage::CNewFirmwarePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_NEW_FIRMWARE, host) {
  OnCommand(IDC_UPDATE, [this] { StartPackage(0); });
  OnCommand(IDC_RECOVERY, [this] { StartPackage(1); });
  OnCommand(IDC_BACK, [this] { BackToDevice(); });
}

void CNewFirmwarePage::PreparePage() { SetStandardTexts(122, 123, 124); }

// ---- Failure (112)

CFailurePage::CFailurePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FAILURE, host) {
  OnCommand(IDC_RETRY, [this] { Show(IDD_INSTALL); });
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) {
    OpenCatalogueAddress(*host_.Platform().shell, Ctx().supportMailUrl);
  });
}

void CFailurePage::PreparePage() { SetStandardTexts(128, 129); }

// ---- Data-loss warning (113)

CFormatWarningPage::CFormatWarningPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FORMAT_WARNING, host) {
  OnCommand(IDC_NEXT, [this] { Show(IDD_FORMAT); });
  OnCommand(IDC_BACK, [this] {
    if (auto* found = dynamic_cast<CFoundDevicePage*>(host_.Page(IDD_FOUND_DEVICE))) found->GoOn();
  });
}

void CFormatWarningPage::PreparePage() { SetStandardTexts(131, 132); }

// ---- Manual update (115) and its confirmation (116)

CManualUpdatePage::CManualUpdatePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_MANUAL_UPDATE, host) {
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) {
    OpenCatalogueAddress(*host_.Platform().shell, Ctx().supportWebUrl);
  });
}

void CManualUpdatePage::PreparePage() { SetStandardTexts(156, 157); }

CManualConfirmPage::CManualConfirmPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_MANUAL_CONFIRM, host) {
  OnCommand(IDC_NEXT, [this] {
    if (Ctx().versionVerdict == 2 || Ctx().versionVerdict == 1) return ShowByVerdict();
    host_.ShowWarning(246, "");
    Show(IDD_WELCOME);
  });
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
}

void CManualConfirmPage::PreparePage() { SetStandardTexts(158, 0, 159); }

// ---- Not enough space (137) and connection required (138)

CNoSpacePage::CNoSpacePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_NO_SPACE, host) {
  OnCommand(IDC_RETRY, [this] { Show(IDD_DOWNLOAD); });
  OnCommand(IDC_BACK, [this] { BackToDevice(); });
  OnCommand(IDC_CANCEL, [this] { CancelAtOnce(); });
}

void CNoSpacePage::PreparePage() { SetStandardTexts(250, 251); }

CConnectionRequiredPage::CConnectionRequiredPage(CUpdaterHostDlg& host)
    : CUpdatePage(IDD_CONNECTION_REQUIRED, host) {
  OnCommand(IDC_HOME, [this] { Show(IDD_WELCOME); });
  OnCommand(IDC_CANCEL, [this] { CancelAtOnce(); });
}

void CConnectionRequiredPage::PreparePage() { SetStandardTexts(253, 254); }
