/*
 * Builds the mode-change pages: selecting a target mode, the warning with its PFD variant, and the
 * confirmation that starts the package. Selection writes targetMode into the update record, and
 * the warnings and the confirmation read it back to pick their text and where Back leads. Each
 * warning keeps Next disabled until its risk statement is ticked. Rows for several texts shift by
 * language code.
 */
#include "update/ModePages.h"

#include <QPushButton>

#include "platform/AsciiText.h"
#include "shell/Messages.h"
#include "shell/ShellPages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"
#include "update/DownloadPage.h"

namespace {

constexpr int kStatementRow = 16;

// Returns true when code matches any listed code under SameText; an empty list gives false.
bool IsOneOf(const std::string& code, std::initializer_list<const char*> codes) {
  for (const char* c : codes)
    if (SameText(code, c)) return true;
  return false;
}

std::string Language() { return LoadString(IDS_LANGUAGE_CODE); }

}  // namespace

void ShowModesInfo(CUpdaterHostDlg& host, int textId) {
  // Builds the modes window for textId from the current language code and the record's mtpInfoUrl,
  // then shows it over the host.
  ShowInfoWindow(host, ModesInfoWindow(textId, Language(), host.Context().mtpInfoUrl));
}

// ---- Mode change warning (140) and MTP(PFD) warning (142)

CModeWarningPage::CModeWarningPage(CUpdaterHostDlg& host, int dialogId, int infoTextId)
    : CUpdatePage(dialogId, host) {
  OnCommand(IDC_NEXT, [this] { Show(IDD_MODE_CONFIRM); });
  OnCommand(IDC_BACK, [this] { Show(IDD_FOUND_DEVICE); });
  OnCommand(IDC_CANCEL, [this] { CancelAtOnce(); });
  // Capturing infoTextId lets each warning open the modes window with the text it was built with,
  // so the PFD subclass gets its own.
  OnMessage(UM_LINK_CLICKED, [this, infoTextId](std::uintptr_t, std::intptr_t) { ShowModesInfo(host_, infoTextId); });
}

void CModeWarningPage::PreparePage() {
  const std::string code = Language();
  // By the target: a PFD player moving to MTP is warned of MTP, not of MSC(UMS).
  title.Set(LoadString(IDS_MODE_WARNING_TITLE), kWhite, 1);
  // Example: the code "ger" puts the body on row 2, while "spn" keeps it on row 3 and moves the
  // link to row 5.
  body.Set(LoadString(Ctx().targetMode == kTargetMtp ? IDS_TO_MTP_BODY : IDS_TO_MSC_BODY), kWhite,
           IsOneOf(code, {"rus", "ger", "por", "fre"}) ? 2 : 3);
  link.Set(LoadString(IDS_CROSS_LINK), kYellow, IsOneOf(code, {"spn"}) ? 5 : 4);
  note.shown = 0;
  ShowStatement();
}

void CModeWarningPage::ShowStatement() {
  // Every preparation disables Next, so the page never opens with Next usable before a tick.
  checks[0].Set(LoadString(IDS_RISK_STATEMENT), kWhite, kStatementRow);
  Button(IDC_NEXT)->setEnabled(false);
}

void CModeWarningPage::OnCheckItem(int index) {
  // Each click toggles the box and Next follows it, so unticking disables Next again.
  checks[index].checked = !checks[index].checked;
  Button(IDC_NEXT)->setEnabled(checks[index].checked);
  update();
}

CPfdWarningPage::CPfdWarningPage(CUpdaterHostDlg& host) : CModeWarningPage(host, IDD_PFD_WARNING, IDS_MODES_INFO) {}

void CPfdWarningPage::PreparePage() {
  title.Set(LoadString(IDS_PFD_WARNING_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_PFD_WARNING_BODY), kWhite, IsOneOf(Language(), {"ger"}) ? 3 : 4);
  link.Set(LoadString(IDS_MODE_SELECT_LINK), kYellow, 2);
  note.shown = 0;
  ShowStatement();
}

// ---- Mode change confirmation (141)

CModeConfirmPage::CModeConfirmPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_MODE_CONFIRM, host) {
  OnCommand(IDC_MODE_UPDATE, [this] { StartPackage(1); });
  // Back to the warning the user came through.
  OnCommand(IDC_BACK, [this] { Show(Ctx().targetMode == kTargetPfd ? IDD_PFD_WARNING : IDD_MODE_WARNING); });
  OnCommand(IDC_CANCEL, [this] { CancelAtOnce(); });
}

void CModeConfirmPage::PreparePage() {
  title.Set(LoadString(IDS_MODE_CONFIRM_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_MODE_CONFIRM_BODY), kWhite, 8);
  // The red data-loss note moves up to row 13 for "cht" and "chs", and sits on row 15 otherwise.
  note.Set(LoadString(IDS_DATA_DELETED_NOTE), kRed, IsOneOf(Language(), {"cht", "chs"}) ? 13 : 15);
  link.shown = 0;
  ShowDeviceSummary(*this, Ctx());
}

// ---- Mode selection (143)

CModeSelectPage::CModeSelectPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_MODE_SELECT, host) {
  OnCommand(IDC_NEXT, [this] {
    // The box order matches kTargets: box 0 is MSC, 1 is MTP, 2 is PFD. Example: with only box 2
    // ticked, targetMode becomes kTargetPfd and the PFD warning opens. If no shown box is ticked,
    // Next does nothing.
    static constexpr TargetMode kTargets[] = {kTargetMsc, kTargetMtp, kTargetPfd};
    for (int i = 0; i < 3; ++i)
      if (checks[i].shown && checks[i].checked) {
        Ctx().targetMode = kTargets[i];
        Show(i == 2 ? IDD_PFD_WARNING : IDD_MODE_WARNING);
        return;
      }
  });
  OnCommand(IDC_BACK, [this] { Show(IDD_FOUND_DEVICE); });
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) { ShowModesInfo(host_, IDS_MODES_INFO); });
}

void CModeSelectPage::PreparePage() {
  const UpdateContext& ctx = Ctx();
  title.Set(LoadString(IDS_MODE_SELECT_BODY), kWhite, 1);
  body.shown = note.shown = 0;
  link.Set(LoadString(IDS_MODE_SELECT_LINK), kYellow, 3);
  const int names[] = {IDS_TARGET_MSC, IDS_TARGET_MTP, IDS_TARGET_PFD};
  // A mode is offered only when its canSwitchTo flag is exactly 1. The other boxes stay hidden,
  // and Next's scan skips hidden boxes.
  const int offered[] = {ctx.canSwitchToMsc, ctx.canSwitchToMtp, ctx.canSwitchToPfd};
  for (int i = 0; i < 3; ++i) {
    // The three boxes sit on rows 8, 10 and 12.
    checks[i].Set(LoadString(names[i]), kWhite, 8 + 2 * i);
    checks[i].shown = offered[i] == 1 ? 1 : 0;
  }
  // Next stays disabled until OnCheckItem picks a box.
  Button(IDC_NEXT)->setEnabled(false);
}

void CModeSelectPage::OnCheckItem(int index) {
  // Picking one box clears the others, so Next's scan finds a single choice.
  for (int i = 0; i < 3; ++i) checks[i].checked = i == index ? 1 : 0;
  Button(IDC_NEXT)->setEnabled(true);
  update();
}
