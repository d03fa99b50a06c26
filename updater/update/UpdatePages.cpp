#include "update/UpdatePages.h"

#include <QCheckBox>

#include "device/LegacyPlayer.h"
#include "shell/AppServices.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/UpdateContext.h"
#include "update/ModePages.h"

namespace {
constexpr int kMinimumBattery = 2;
}  // namespace

// ---- shared navigation

void CUpdatePage::ShowByVerdict() {
  const int verdict = Ctx().versionVerdict;
  Show(verdict == 2 ? IDD_NEW_FIRMWARE : IDD_UP_TO_DATE);   // older firmware on the server: Reinstall, Recovery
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
      if (ctx.legacyDevice) ctx.batteryLevel = ctx.legacyDevice->GetVariantCode();   // it may have run down since
      if (ctx.batteryLevel < kMinimumBattery) {
        host_.Ui().MessageBox(FillText(LoadString(IDS_LOW_BATTERY), {ctx.modelName}),
                              LoadString(IDS_WARNING_CAPTION), MB_OK);
        return;
      }
    }
    GoOn();
  });
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
  OnCommand(IDC_MODE_CHANGE, [this] {
    if (Ctx().operationKind == kCrossUpdate) Show(IDD_MODE_WARNING);
    else if (Ctx().operationKind == kModeChange) Show(IDD_MODE_SELECT);
  });
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) {
    if (Ctx().operationKind == kCrossUpdate) ShowModesInfo(host_, IDS_MTP_INFO);
    else if (Ctx().operationKind == kModeChange) ShowModesInfo(host_, IDS_MODES_INFO);
  });
}

void CFoundDevicePage::GoOn() {
  Ctx().operationKind = kFirmwareUpdate;
  Ctx().targetMode = kTargetUnchanged;
  ShowByVerdict();
}

// PreparePage: FoundDevicePage.cpp

// Download and extraction (106): DownloadPage.cpp

// Installing (108): InstallPage.cpp; the choice pages (109, 110): ChoicePages.cpp; failure (112): OutcomePages.cpp

// Manual update (115) and its confirmation (116): ManualPages.cpp

// Not enough space (137) and connection required (138): OutcomePages.cpp
