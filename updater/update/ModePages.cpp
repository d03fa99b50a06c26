#include "update/ModePages.h"

#include <QPushButton>

#include "shell/Messages.h"
#include "shell/ShellPages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"

namespace {
constexpr int kStatementRow = 16;
}  // namespace

// ---- Mode change warning (140) and MTP(PFD) warning (142)

CModeWarningPage::CModeWarningPage(CUpdaterHostDlg& host, int dialogId) : CUpdatePage(dialogId, host) {
  OnCommand(IDC_NEXT, [this] { Show(IDD_MODE_CONFIRM); });
  OnCommand(IDC_BACK, [this] { Show(IDD_FOUND_DEVICE); });
  OnCommand(IDC_CANCEL, [this] { CancelAtOnce(); });
}

void CModeWarningPage::PreparePage() {
  SetStandardTexts(IDS_MODE_WARNING_TITLE, Ctx().deviceKind == kMassStoragePlayer ? IDS_TO_MTP_BODY : IDS_TO_MSC_BODY);
  body.row = 3;
  checks[0].Set(LoadString(IDS_RISK_STATEMENT), kWhite, kStatementRow);
  Button(IDC_NEXT)->setEnabled(false);
}

void CModeWarningPage::OnCheckItem(int index) {
  checks[index].checked = !checks[index].checked;
  Button(IDC_NEXT)->setEnabled(checks[index].checked);
  update();
}

CPfdWarningPage::CPfdWarningPage(CUpdaterHostDlg& host) : CModeWarningPage(host, IDD_PFD_WARNING) {}

void CPfdWarningPage::PreparePage() {
  CModeWarningPage::PreparePage();
  SetStandardTexts(IDS_PFD_WARNING_TITLE, IDS_PFD_WARNING_BODY);
  body.row = 4;
}

// ---- Mode change confirmation (141)

CModeConfirmPage::CModeConfirmPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_MODE_CONFIRM, host) {
  OnCommand(IDC_MODE_UPDATE, [this] { StartPackage(1); });
  OnCommand(IDC_BACK, [this] { Show(IDD_MODE_WARNING); });
  OnCommand(IDC_CANCEL, [this] { CancelAtOnce(); });
}

void CModeConfirmPage::PreparePage() { SetStandardTexts(IDS_MODE_CONFIRM_TITLE, IDS_MODE_CONFIRM_BODY, IDS_DATA_DELETED_NOTE); }

// ---- Mode selection (143)

CModeSelectPage::CModeSelectPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_MODE_SELECT, host) {
  OnCommand(IDC_NEXT, [this] {
    static constexpr TargetMode kTargets[] = {kTargetMsc, kTargetMtp, kTargetPfd};
    for (int i = 0; i < 3; ++i)
      if (checks[i].checked) {
        Ctx().targetMode = kTargets[i];
        Show(i == 2 ? IDD_PFD_WARNING : IDD_MODE_WARNING);
        return;
      }
  });
  OnCommand(IDC_BACK, [this] { Show(IDD_FOUND_DEVICE); });
}

void CModeSelectPage::PreparePage() {
  SetStandardTexts(IDS_MODE_SELECT_BODY, 0, 0, IDS_MODE_SELECT_LINK);
  const int names[] = {IDS_TARGET_MSC, IDS_TARGET_MTP, IDS_TARGET_PFD};
  for (int i = 0; i < 3; ++i) checks[i].Set(LoadString(names[i]), kWhite, 8 + 2 * i);
  Button(IDC_NEXT)->setEnabled(false);
}

void CModeSelectPage::OnCheckItem(int index) {
  for (int i = 0; i < 3; ++i) checks[i].checked = i == index ? 1 : 0;
  Button(IDC_NEXT)->setEnabled(true);
  update();
}
