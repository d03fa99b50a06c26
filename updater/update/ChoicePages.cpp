/*
 * Builds the two choice pages shown for a recognised player: newer firmware (Update or Recovery)
 * and up to date (Reinstall or Recovery), on one shared base. The base constructor binds the first
 * button, Recovery and Back, and records the fonts box in the shared context. Each page's
 * PreparePage sets its texts on rows chosen by language, shows the device summary, then calls
 * PrepareButtons, which enables the buttons by the rules in ChoiceRules. Either action disables
 * both buttons, records recoveryChosen, and HandOver either starts the download page's work
 * directly for a manual package or shows that page.
 */
#include "update/ChoicePages.h"

#include <QCheckBox>
#include <QPushButton>

#include "platform/AsciiText.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdateContext.h"
#include "shell/UpdaterHostDlg.h"
#include "update/InstallWorker.h"
#include "update/ChoiceRules.h"
#include "update/DownloadPage.h"

namespace {


// An exact, case-sensitive match; the callers lower the code first.
bool Among(const std::string& code, std::initializer_list<const char*> codes) {
  for (const char* c : codes)
    if (code == c) return true;
  return false;
}

}  // namespace

// Body and note rows of page 110; for example "KOR" lowers to "kor" and gives body row 9, note row
// 13.
ChoiceRows NewFirmwareRows(const std::string& languageCode) {
  const std::string code = Lower(languageCode);
  if (Among(code, {"spn", "rus", "fre"})) return {7, 12};
  if (Among(code, {"cht", "chs"})) return {7, 10};
  if (code == "kor") return {9, 13};
  return {7, 11};   // "ger" and any other
}

// Rows of page 109; it differs from NewFirmwareRows for "ger" (12 against 11) and "kor" (8 and
// 12).
ChoiceRows UpToDateRows(const std::string& languageCode) {
  const std::string code = Lower(languageCode);
  if (Among(code, {"spn", "rus", "ger", "fre"})) return {7, 12};
  if (Among(code, {"cht", "chs"})) return {7, 10};
  if (code == "kor") return {8, 12};
  return {7, 11};
}

// ---- shared rules

CChoicePage::CChoicePage(int dialogId, int firstButton, CUpdaterHostDlg& host)
    : CUpdatePage(dialogId, host), firstButton_(firstButton) {
  OnCommand(firstButton, [this] { OnFirstButton(); });
  OnCommand(IDC_RECOVERY, [this] { OnRecovery(); });
  OnCommand(IDC_BACK, [this] { BackToDevice(); });
  // Both pages record the box, so a check on page 110 is not silently ignored.
  if (QCheckBox* box = IncludeFontsBox())
    connect(box, &QCheckBox::toggled, this, [this](bool on) { Ctx().includeFonts = on ? 1 : 0; });
}

void CChoicePage::PrepareButtons() {
  UpdateContext& ctx = Ctx();
  QPushButton* first = Button(firstButton_);
  QPushButton* recovery = Button(IDC_RECOVERY);
  QCheckBox* fonts = IncludeFontsBox();
  if (first) first->setEnabled(true);
  if (recovery) recovery->setEnabled(true);
  // For PMC players Recovery is always off, and the fonts box is unchecked under a signal blocker,
  // so its toggled handler does not run; includeFonts is therefore cleared by hand below. The box
  // is shown only for an online package.
  if (ctx.isPmc == 1) {
    if (recovery) recovery->setEnabled(false);
    if (fonts) {
      QSignalBlocker quiet(fonts);
      fonts->setChecked(false);
      fonts->setVisible(ctx.manualPackage == 0);
    }
    ctx.includeFonts = 0;
  } else if (fonts) {
    fonts->setVisible(false);
  }
  // The rules can only turn buttons off, so they never undo what the PMC branch disabled.
  if (!RecoveryOffered(ctx) && recovery) recovery->setEnabled(false);
  if (!FirstChoiceOffered(ctx) && first) first->setEnabled(false);
  // Each showing starts without a Recovery choice, so an earlier Recovery click does not carry
  // over.
  ctx.recoveryChosen = 0;
}

void CChoicePage::DisableActions() {
  if (QPushButton* first = Button(firstButton_)) first->setEnabled(false);
  if (QPushButton* recovery = Button(IDC_RECOVERY)) recovery->setEnabled(false);
}

void CChoicePage::OnFirstButton() {
  DisableActions();
  UpdateContext& ctx = Ctx();
  ctx.recoveryChosen = 0;
  // An online PMC update checks the catalogue again with the current fonts choice; any result but
  // 1, including 0 when the service is absent, returns to Welcome.
  if (ctx.isPmc == 1 && ctx.manualPackage == 0) {
    // The package address depends on `includeFonts`.
    const int found = host_.Services().checkCatalogue ? host_.Services().checkCatalogue(host_, true) : 0;
    if (found != 1) {
      Show(IDD_WELCOME);
      return;
    }
    // The run sets a cross-platform update again where the catalogue has one; this button installs the player's own.
    ctx.operationKind = kFirmwareUpdate;
    ctx.targetMode = kTargetUnchanged;
  }
  HandOver();
}

void CChoicePage::OnRecovery() {
  DisableActions();
  Ctx().recoveryChosen = 1;
  HandOver();
}

// With a manual package the download work starts while the current page stays shown; otherwise
// showing the download page takes over.
void CChoicePage::HandOver() {
  if (Ctx().manualPackage == 1) {
    if (CWizardPage* download = host_.Page(IDD_DOWNLOAD)) download->StartWork();
    return;
  }
  Show(IDD_DOWNLOAD);
}

// ---- the two pages

CNewFirmwarePage::CNewFirmwarePage(CUpdaterHostDlg& host) : CChoicePage(IDD_NEW_FIRMWARE, IDC_UPDATE, host) {}

void CNewFirmwarePage::PreparePage() {
  const ChoiceRows rows = NewFirmwareRows(LoadString(IDS_LANGUAGE_CODE));
  title.Set(LoadString(IDS_NEW_FIRMWARE_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_NEW_FIRMWARE_BODY), kWhite, rows.body);
  note.Set(LoadString(IDS_DATA_DELETED_NOTE), kRed, rows.note);
  // The link row is hidden on both choice pages.
  link.shown = 0;
  ShowDeviceSummary(*this, Ctx());
  PrepareButtons();
}

CUpToDatePage::CUpToDatePage(CUpdaterHostDlg& host) : CChoicePage(IDD_UP_TO_DATE, IDC_REINSTALL, host) {}

void CUpToDatePage::PreparePage() {
  const ChoiceRows rows = UpToDateRows(LoadString(IDS_LANGUAGE_CODE));
  title.Set(LoadString(IDS_UP_TO_DATE_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_UP_TO_DATE_BODY), kWhite, rows.body);
  note.Set(LoadString(IDS_UP_TO_DATE_NOTE), kRed, rows.note);
  link.shown = 0;
  // false: this page shows only the device and its current version, not a new one.
  ShowDeviceSummary(*this, Ctx(), false);
  PrepareButtons();
}
