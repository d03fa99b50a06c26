/*
 * Builds the welcome, completion and cancelled pages and the modal information windows, each drawn
 * from the shared update record that Ctx() returns. The welcome page's Next decides the route: the
 * manual update page, or recognition and a catalogue check through the host's optional services,
 * then one of four pages by the record's flags. Information windows are made from a Content value;
 * ShowInfoWindow prepares one, runs the afterPageShown hook and blocks in exec until it is closed.
 * The K50 steps dialog is a plain QDialog that paints its own background and text.
 */
#include "shell/ShellPages.h"

#include <QPainter>
#include <QPushButton>

#include "platform/AsciiText.h"
#include "shell/AppFont.h"
#include "shell/Messages.h"
#include "shell/OpenFile.h"
#include "shell/Settings.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WrapText.h"

namespace {

// The size of its "DLGBACK" picture: 319 x 180 dialog units of the dialog font.
constexpr int kModesWindowWidth = 558;
// Used together with the width for both modes information windows.
constexpr int kModesWindowHeight = 338;

// The body row of the Welcome page by language; 0 (with the link) for an unknown language.
int WelcomeBodyRow(const std::string& code) {
  // Each language code gets the row where its body text starts on the Welcome page; the link row
  // below depends on it.
  if (code == "kor") return 8;
  if (code == "jpn") return 6;
  // Eight more language codes share row 7, for example "ger" gives 7.
  for (const char* c : {"eng", "ger", "fre", "spn", "por", "rus", "chs", "cht"})
    if (code == c) return 7;
  // An unknown code such as "ita" lands here, and the link row then becomes 0 too.
  return 0;
}

}  // namespace

// ---- Welcome (103)

CWelcomePage::CWelcomePage(CUpdaterHostDlg& host) : CWizardPage(IDD_WELCOME, host) {
  // Next runs the routing in OnNext instead of a fixed next page.
  OnCommand(IDC_NEXT, [this] { OnNext(); });
  // The link opens the "what is firmware" window modally over the current page.
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) { ShowInfoWindow(host_, WhatIsFirmwareWindow()); });
}

void CWelcomePage::PreparePage() {
  // Clearing the product picture makes the picture panel start without a player's picture.
  Ctx().productPicturePath.clear();
  const int row = WelcomeBodyRow(Strings().LanguageCode());
  title.Set(LoadString(IDS_WELCOME_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_WELCOME_BODY), kWhite, row);
  // A known language puts the link at row 16; for an unknown one it shares row 0 with the body.
  link.Set(LoadString(IDS_WELCOME_LINK), kYellow, row == 0 ? 0 : 16);
}

void CWelcomePage::OnNext() {
  UpdateContext& ctx = Ctx();
  // The manual setting skips recognition and the catalogue check entirely.
  if (ManualUpdateSetting()) {
    ctx.ResetFirmwareChoice();
    Show(IDD_MANUAL_UPDATE);   // it recognises the player itself, without the server
    return;
  }
  // Each service is optional; when recognisePlayer is not set, no recognition runs and the record
  // keeps its current flags.
  if (host_.Services().recognisePlayer) host_.Services().recognisePlayer(host_);
  // The firmware choice is cleared after recognition and before the catalogue check fills it
  // again.
  ctx.ResetFirmwareChoice();
  // The second argument is passed as true; without a checkCatalogue service found stays 0, so the
  // found-device page cannot be chosen.
  const int found = host_.Services().checkCatalogue ? host_.Services().checkCatalogue(host_, true) : 0;
  // The connection page is used only when the factory built it. Otherwise, with the player
  // present, the catalogue matched and found == 1, the found-device page shows; else an expired
  // updater stays on Welcome and the rest go to Connect.
  if (ctx.networkAvailable == 0 && host_.Page(IDD_CONNECTION_REQUIRED))
    Show(IDD_CONNECTION_REQUIRED);
  else if (ctx.devicePresent == 1 && ctx.catalogueMatched == 1 && found == 1)
    Show(IDD_FOUND_DEVICE);
  else
    Show(ctx.updaterExpired == 1 ? IDD_WELCOME : IDD_CONNECT);
}

// ---- Completion (111)

CCompletionPage::CCompletionPage(CUpdaterHostDlg& host) : CWizardPage(IDD_COMPLETION, host) {}

std::string CCompletionPage::InstalledVersionText() const {
  const UpdateContext& ctx = Ctx();
  // A plain firmware update shows only the new version string.
  if (ctx.operationKind == kFirmwareUpdate) return ctx.newVersion;
  const ModeTarget target = ModeTargetOf(ctx);
  // A chosen target gives version, a space, then the target's name; with no target the text is
  // empty, so the field shows the label and a bare "v".
  return target.name.empty() ? std::string() : target.version + " " + target.name;
}

void CCompletionPage::PreparePage() {
  UpdateContext& ctx = Ctx();
  title.Set(LoadString(IDS_COMPLETION_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_COMPLETION_BODY), kWhite, 8);
  note.Set(LoadString(IDS_COMPLETION_NOTE), kRed, 13);
  SetFieldText(IDC_FIELD_DEVICE, LoadString(IDS_LABEL_DEVICE) + ctx.modelName);
  // The "v" prefix is always added, before whatever InstalledVersionText returns.
  SetFieldText(IDC_FIELD_CURRENT, LoadString(IDS_LABEL_CURRENT) + "v" + InstalledVersionText());
  // Both readme texts are copied under their locks; the post-install readme opens first, and an
  // empty path is skipped.
  for (const std::string& path : {ctx.postReadmePath.get(), ctx.readmePath.get()})
    if (!path.empty()) OpenDocument(host_.Platform(), path);
}

// Goes straight to the host's close request, which ends the host's event loop.
void CCompletionPage::OnCancelRequest() { host_.CloseRequest(); }

// ---- Update cancelled (114)

CCancelledPage::CCancelledPage(CUpdaterHostDlg& host) : CWizardPage(IDD_CANCELLED, host) {
  // Back restarts the wizard at Welcome.
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
}

// The page sets only its title.
void CCancelledPage::PreparePage() { title.Set(LoadString(IDS_CANCELLED_TITLE), kWhite, 1); }

// ---- Information window (139)

CInfoWindow::CInfoWindow(CUpdaterHostDlg& host, QWidget* owner, Content content)
    : CWizardPage(IDD_INFO_WINDOW, host), content_(std::move(content)) {
  // Passing the current flags keeps the widget a separate window over its owner when it is
  // reparented.
  setParent(owner, windowFlags());
  setModal(true);
  // The base page's layout and picture fields are copied from the content before PreparePage runs.
  isInfoWindow = 1;
  caption = content_.caption;
  customWidth = content_.width;
  customHeight = content_.height;
  pictureType = content_.pictureType;
  pictureId = content_.pictureId;
  // A click opens the content's link address through the platform shell, not the link's visible
  // text.
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) {
    OpenCatalogueAddress(*host_.Platform().shell, content_.linkAddress);
  });
}

// The text always starts at row 1 in black.
void CInfoWindow::PreparePage() {
  body.Set(content_.text, Qt::black, 1);
  // The link is drawn only when it has text, in pure blue at its own row.
  if (!content_.linkText.empty()) link.Set(content_.linkText, QColor(0, 0, 255), content_.linkRow);
  // The close button exists only if the page layout has IDC_CLOSE; it is hidden when the content
  // asks for no button.
  if (QPushButton* close = Button(IDC_CLOSE)) close->setVisible(content_.closeButton);
}

// The window is not shown through the host's ShowPage, so it is prepared here and the
// afterPageShown hook is called by hand.
void ShowInfoWindow(CUpdaterHostDlg& host, const CInfoWindow::Content& content) {
  // The window lives on this stack frame, owned by the current page.
  CInfoWindow window(host, host.GetCurrentPage(), content);
  window.PreparePage();
  if (host.Services().afterPageShown) host.Services().afterPageShown(host, window);
  // Blocks in the dialog's own loop until the window closes.
  window.exec();
}

CInfoWindow::Content WhatIsFirmwareWindow() {
  // The last two members are empty, so this window shows no link.
  return {LoadString(IDS_WELCOME_LINK), LoadString(IDS_WHAT_FIRMWARE), 394, 185, "WhatFirmware", 101, {}, {}};
}

CInfoWindow::Content ModesInfoWindow(int textId, const std::string& languageCode, const std::string& mtpInfoUrl) {
  struct LinkRows {
    const char* code;
    int mtp;     // under string 255
    int modes;   // under string 289
  };
  // Link rows per language for the two texts: mtp under the MTP information text, modes under the
  // modes text.
  static constexpr LinkRows kRows[] = {{"eng", 15, 17}, {"jpn", 15, 19}, {"rus", 19, 17}, {"por", 16, 19},
                                       {"spn", 16, 18}, {"cht", 13, 14}, {"chs", 13, 14}, {"ger", 16, 19},
                                       {"fre", 17, 19}};
  // Rows for a language missing from the table: 14 for the MTP text, 18 for the modes text.
  LinkRows rows{"", 14, 18};
  // The matching entry replaces the fallback; for example "ger" gives mtp row 16 and modes row 19.
  for (const LinkRows& r : kRows)
    if (SameText(languageCode, r.code)) rows = r;
  // The caption follows the text chosen. The link's visible text and its address are both the MTP
  // information URL, so the address itself is shown.
  CInfoWindow::Content content{LoadString(textId == IDS_MTP_INFO ? IDS_CROSS_LINK : IDS_MODE_SELECT_LINK),
                               LoadString(textId), kModesWindowWidth, kModesWindowHeight, "DLGBACK", 103,
                               mtpInfoUrl, mtpInfoUrl};
  // Example: "rus" with IDS_MTP_INFO puts the link at row 19; with the modes text, at row 17.
  content.linkRow = textId == IDS_MTP_INFO ? rows.mtp : rows.modes;
  // Without the button, only the window's close box closes it.
  content.closeButton = false;
  return content;
}

CInfoWindow::Content K50ConnectionStepsWindow() {
  // The steps window carries no link.
  return {LoadString(IDS_K50_STEPS_CAPTION), LoadString(IDS_K50_STEPS), 500, 350, "K50NOTICE", 102, {}, {}};
}

// ---- K50 connection steps (134)

CK50StepsDlg::CK50StepsDlg(QWidget* owner) : QDialog(owner) {
  setObjectName("dialog134");
  setWindowTitle(QString::fromStdString(LoadString(IDS_K50_STEPS_CAPTION)));
  setModal(true);
  // Fixed at 460 x 330, so the button position below never changes.
  setFixedSize(460, 330);
  auto* close = new QPushButton(QString::fromStdString(LoadString(IDS_BTN_CLOSE)), this);
  close->setObjectName("button1000");
  close->resize(88, 24);
  // Centred at the bottom edge: (460 - 88) / 2 = 186 across and 330 - 10 - 24 = 296 down.
  close->move((width() - close->width()) / 2, height() - 10 - close->height());
  // Clicking closes the dialog as accepted, which ends its modal run.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CK50StepsDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The dialog paints its whole area itself, starting with the button colour of the palette.
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.setFont(AppTextFont());
  p.setPen(Qt::black);
  // The steps text wraps inside a 10-pixel margin, a 440 x 310 area.
  DrawWrappedText(p, LoadString(IDS_K50_STEPS), rect().adjusted(10, 10, -10, -10));
}
