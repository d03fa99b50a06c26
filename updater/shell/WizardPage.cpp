/*
 * Implements the common wizard page. The constructor builds buttons, fields, a progress bar and a
 * check box from the page template. Layout places them, and painting renders the band, text blocks
 * and check items into the host's shared back buffer before copying it to the screen. Painting
 * also records the link and check-item rectangles that later mouse clicks are tested against.
 * Clicks and wizard messages are dispatched through per-page maps filled by subclasses via
 * OnCommand and OnMessage, with built-in handling for Cancel, Exit, Finish and Close.
 */
#include "shell/WizardPage.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "shell/AppFont.h"
#include "shell/InfoField.h"
#include "shell/Messages.h"
#include "shell/PageTemplates.h"
#include "shell/PercentBar.h"
#include "shell/PicturePanel.h"
#include "shell/Pictures.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "shell/WrapText.h"

namespace {

// Button texts by control id; 1027 and 1020 take their text without moving.
const std::map<int, int> kButtonText = {
    {IDC_MODE_CHANGE, IDS_BTN_MODE_CHANGE}, {IDC_HOME, IDS_BTN_HOME},     {IDC_BACK, IDS_BTN_BACK},
    {IDC_RETRY, IDS_BTN_RETRY},             {IDC_MODE_UPDATE, IDS_BTN_UPDATE}, {IDC_UPDATE, IDS_BTN_UPDATE},
    {IDC_RECOVERY, IDS_BTN_RECOVERY},       {IDC_REINSTALL, IDS_BTN_REINSTALL}, {IDC_NEXT, IDS_BTN_NEXT},
    {IDC_FINISH, IDS_BTN_FINISH},           {IDC_CANCEL, IDS_BTN_CANCEL},   {IDC_CLOSE, IDS_BTN_CLOSE},
    {IDC_EXIT, IDS_BTN_EXIT},               {IDC_OPEN, IDS_BTN_OPEN},
};
// The running order of the button row, left to right from x 190.
constexpr int kRowOrder[] = {IDC_BACK, IDC_RETRY, IDC_MODE_UPDATE, IDC_RECOVERY, IDC_REINSTALL, IDC_UPDATE, IDC_NEXT};
// Pixel spacing between buttons in the row.
constexpr int kButtonGap = 2;
// Distance of the Finish, Cancel and Exit buttons from the page's right edge.
constexpr int kRightMargin = 5;
// Left and right text margin of an info window.
constexpr int kInfoMargin = 20;
constexpr int kFieldDeviceWidth = 205;
// X position of the current and new value fields.
constexpr int kFieldRightColumn = 400;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Runs before any subclass constructor. A subclass handler for UM_LINK_CLICKED therefore replaces
// the empty one registered here, because OnMessage assigns into the map.
CWizardPage::CWizardPage(int dialogId, CUpdaterHostDlg& host)
    : QDialog(&host, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      host_(host),
      dialogId_(dialogId) {
  setObjectName(QString("page%1").arg(dialogId));
  setAttribute(Qt::WA_OpaquePaintEvent);   // painting covers the whole client area
  setMouseTracking(true);
  setWindowIcon(AppIcon());
  CreateControls();
  OnMessage(UM_LINK_CLICKED, [](std::uintptr_t, std::intptr_t) {});
}

CWizardPage::~CWizardPage() = default;

UpdateContext& CWizardPage::Ctx() const { return host_.Context(); }

// Only creates and sizes the controls. Their positions come later, from LayoutButtons and
// PlaceFieldsBelow during layout and painting.
void CWizardPage::CreateControls() {
  const PageTemplate& t = TemplateFor(dialogId_);
  for (const ButtonSpec& button : t.buttons) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString("button%1").arg(button.id));
    b->setAutoDefault(false);
    b->resize(button.id == IDC_MODE_CHANGE ? kWideButtonWidth : kButtonWidth, kButtonHeight);
    b->setEnabled(button.enabled);
    b->setVisible(button.visible);
    // The id is captured by value, so each button reports its own id to ClickButton.
    connect(b, &QPushButton::clicked, this, [this, id = button.id] { ClickButton(id); });
    buttons_[button.id] = b;
  }
  for (int id : t.fields) {
    auto* f = new CInfoField(id, this);
    f->setObjectName(QString("field%1").arg(id));
    f->resize(kFieldDeviceWidth, kFieldHeight);
    // Fields stay hidden until SetFieldText gives them a value.
    f->hide();
    fields_[id] = f;
  }
  if (t.progressBar) {
    bar_ = new CPercentBar(t.progressBar, this);
    bar_->setObjectName(QString("bar%1").arg(t.progressBar));
    bar_->setGeometry(kTextLeft, 0, kPageWidth - kTextLeft - 20, kFieldHeight);
  }
  if (t.includeFontsBox) {
    fontsBox_ = new QCheckBox(this);
    fontsBox_->setObjectName("check1023");
    fontsBox_->setText(kIncludeFontsText);
  }
}

QPushButton* CWizardPage::Button(int id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

CInfoField* CWizardPage::Field(int id) const {
  auto it = fields_.find(id);
  return it == fields_.end() ? nullptr : it->second;
}

void CWizardPage::SetFieldText(int id, const std::string& text) {
  if (CInfoField* f = Field(id)) {
    f->SetFieldText(text);
    f->show();
  }
}

void CWizardPage::SetStandardTexts(int titleId, int bodyId, int noteId, int linkId) {
  title.Set(LoadString(titleId), kWhite, 1);
  if (bodyId) body.Set(LoadString(bodyId), kWhite, 7);
  if (noteId) note.Set(LoadString(noteId), kWhite, 13);
  if (linkId) link.Set(LoadString(linkId), kYellow, 16);
}

bool CWizardPage::Show(int dialogId) { return host_.ShowPage(host_.Page(dialogId)) != 0; }

// A handler registered with OnCommand overrides the default behaviour for that id. Without one,
// Cancel and Exit ask the user, Finish ends the run, and Close ends an info window with IDOK.
void CWizardPage::ClickButton(int id) {
  if (auto it = commandMap_.find(id); it != commandMap_.end()) {
    it->second();
    return;
  }
  if (id == IDC_CANCEL || id == IDC_EXIT) OnCancelRequest();
  if (id == IDC_FINISH) host_.CloseRequest();
  if (id == IDC_CLOSE && isInfoWindow) done(IDOK);
}

void CWizardPage::ClickLink() { SendWizardMessage(this, UM_LINK_CLICKED); }

// An info window ends at once with IDCANCEL. Any other page asks a yes/no question and moves to
// the cancelled page only on IDYES; No leaves the page as it is.
void CWizardPage::OnCancelRequest() {
  if (isInfoWindow) {
    done(IDCANCEL);
    return;
  }
  if (host_.Ui().MessageBox(LoadString(IDS_CANCEL_QUESTION), LoadString(IDS_CANCEL_CAPTION),
                            MB_YESNO | MB_ICONWARNING) == IDYES)
    Show(IDD_CANCELLED);
}

bool CWizardPage::event(QEvent* e) {
  if (e->type() == CWizardEvent::EventType()) {
    auto* m = static_cast<CWizardEvent*>(e);
    // Every wizard event is consumed, even when no handler is registered, so none ever reaches
    // QDialog.
    if (auto it = messageMap_.find(m->message); it != messageMap_.end()) it->second(m->wParam, m->lParam);
    return true;
  }
  return QDialog::event(e);
}

void CWizardPage::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) return;   // a page never closes on Escape
  QDialog::keyPressEvent(e);
}

// Ignoring first makes the title-bar close button go through the same question as Cancel. Only
// once the host is ending is the close accepted.
void CWizardPage::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (!host_.Ending()) OnCancelRequest();
  else e->accept();
}

void CWizardPage::showEvent(QShowEvent* e) {
  // An empty caption falls back to the host's title.
  setWindowTitle(Q(caption.empty() ? host_.Title() : caption));
  LayoutButtons();
  QDialog::showEvent(e);
}

// Button texts are reloaded from the string table on every layout.
void CWizardPage::LayoutButtons() {
  for (auto& [id, b] : buttons_)
    if (auto text = kButtonText.find(id); text != kButtonText.end()) b->setText(Q(LoadString(text->second)));
  if (isInfoWindow) {
    setFixedSize(customWidth, customHeight);
    if (QPushButton* close = Button(IDC_CLOSE))
      close->move((customWidth - close->width()) / 2, customHeight - 3 * close->height());
    return;
  }
  // For example, with Back and Next but no Home, Back sits at kTextLeft and Next at kTextLeft plus
  // Back's width plus 2.
  const int top = kBandHeight + kButtonHeight / 2;
  int x = kTextLeft;
  if (QPushButton* b = Button(IDC_MODE_CHANGE)) b->move(20, top);
  // When Home is present, the row continues after Home rather than starting at kTextLeft.
  if (QPushButton* b = Button(IDC_HOME)) b->move(kTextLeft, top), x = b->x() + b->width() + kButtonGap;
  for (int id : kRowOrder)
    if (QPushButton* b = Button(id)) b->move(x, top), x += b->width() + kButtonGap;
  // These three share one spot, right-aligned 5 pixels from the edge.
  for (int id : {IDC_FINISH, IDC_CANCEL, IDC_EXIT})
    if (QPushButton* b = Button(id)) b->move(kPageWidth - kRightMargin - b->width(), top);
  // Open takes the x position where the row ended.
  if (QPushButton* b = Button(IDC_OPEN)) b->move(x, top);
  if (fontsBox_) fontsBox_->move(20, top + 3);
  setFixedSize(kPageWidth, kBandHeight + 2 * kButtonHeight);
}

void CWizardPage::Prepaint() {
  LayoutButtons();
  PaintBackBuffer();
}

// All pages paint into the same host buffer. Because paintEvent repaints the buffer before copying
// it, whatever an earlier page left there is overwritten.
void CWizardPage::PaintBackBuffer() {
  QPainter p(&host_.BackBuffer());
  p.fillRect(rect(), palette().color(QPalette::Button));
  PaintBand(p);
  PaintTexts(p);
  PaintCheckItems(p);
}

void CWizardPage::paintEvent(QPaintEvent*) {
  PaintBackBuffer();
  QPainter screen(this);
  screen.drawImage(QPoint(0, 0), host_.BackBuffer(), rect());
}

void CWizardPage::PaintBand(QPainter& p) {
  if (isInfoWindow) {
    // An info window draws only its own picture: no band lines, background or panel.
    p.drawImage(QPoint(0, 0), LoadPicture(Q(pictureType), pictureId));
    return;
  }
  p.setPen(Qt::white);
  p.drawLine(0, kBandHeight, width(), kBandHeight);
  p.setPen(palette().color(QPalette::Shadow));
  p.drawLine(0, kBandHeight + 1, width(), kBandHeight + 1);
  // The background covers rows 0 to kBandHeight - 1, leaving the two separator lines drawn just
  // below the band visible.
  p.drawImage(QRect(0, 0, width(), kBandHeight), LoadPicture("BACKGROUND", PIC_BACKGROUND));
  // A running slide frame takes precedence. While the record marks the picture as animating and no
  // slide runs, the panel keeps just the background.
  if (host_.Slide().Running())
    p.drawImage(QRect(0, 0, kPanelWidth, kBandHeight), host_.Slide().Frame());
  else if (!Ctx().pictureAnimating)
    PaintPanel(p);
  p.drawImage(QRect(kPanelWidth, 0, width() - kPanelWidth, kBandHeight), LoadPicture("MAIN", PIC_MAIN));
}

void CWizardPage::PaintPanel(QPainter& p) {
  const CWizardPage* current = host_.GetCurrentPage();
  // The record holds the system's form of the path; the file-system port places it on the host.
  const std::string picturePath = Ctx().productPicturePath.get();
  // The picture follows the page currently shown when there is one, otherwise this page's own id.
  // An empty path is passed as empty rather than converted.
  const QImage picture = StaticPanelPicture(current ? current->DialogId() : dialogId_,
                                            picturePath.empty() ? "" : host_.Platform().fileSystem->HostPath(picturePath));
  if (!picture.isNull()) p.drawImage(QRect(0, 0, kPanelWidth, kBandHeight), picture);
}

void CWizardPage::PaintTexts(QPainter& p) {
  const int left = isInfoWindow ? kInfoMargin : kTextLeft;
  const int right = width() - (isInfoWindow ? kInfoMargin : 0);
  // A block's top is its row times kTextRowHeight; for example, the body on row 7 starts at 7 *
  // kTextRowHeight.
  auto area = [&](const TextBlock& b, int narrower = 0) {
    return QRect(left, kTextRowHeight * b.row, right - left - narrower, height());
  };
  if (title.shown) {
    p.setFont(AppTextFont(true));
    p.setPen(title.colour);
    // The value fields are placed just below where the title's wrapped text ends.
    PlaceFieldsBelow(DrawWrappedText(p, title.text, area(title)));
  }
  p.setFont(AppTextFont());
  if (body.shown) {
    p.setPen(body.colour);
    const int end = DrawWrappedText(p, body.text, area(body, isInfoWindow && pictureId == 101 ? 40 : 0));
    // The progress bar follows the body, 4 pixels below its last line.
    if (bar_) bar_->move(bar_->x(), end + 4);
  }
  if (note.shown) {
    p.setPen(note.colour);
    DrawWrappedText(p, note.text, area(note), {false, note.boldFirstLine == 1});
  }
  if (link.shown) {
    QFont underlined = AppTextFont();
    underlined.setUnderline(true);
    p.setFont(underlined);
    p.setPen(link.colour);
    const QString text = Q(link.text);
    // The explicit position is used only when both left and top are nonzero; otherwise the link
    // sits on its row at the text margin.
    const QPoint at = link.left && link.top ? QPoint(link.left, link.top) : QPoint(left, kTextRowHeight * link.row);
    const int width = std::max(QFontMetrics(underlined).horizontalAdvance(text), link.width);
    // linkRect is kept so that mouseMoveEvent and mousePressEvent can hit-test the link.
    linkRect = QRect(at, QSize(width, kTextRowHeight));
    DrawTextRow(p, linkRect, Qt::AlignLeft, text);
    p.setFont(AppTextFont());
  }
}

void CWizardPage::PlaceFieldsBelow(int y) {
  if (CInfoField* f = Field(IDC_FIELD_DEVICE)) f->move(kTextLeft, y);
  if (CInfoField* f = Field(IDC_FIELD_CURRENT)) f->move(kFieldRightColumn, y);
  // The new value field sits below the current value field, one field height plus 3 pixels lower.
  if (CInfoField* f = Field(IDC_FIELD_NEW)) f->move(kFieldRightColumn, y + kFieldHeight + 3);
}

void CWizardPage::PaintCheckItems(QPainter& p) {
  const QFontMetrics metrics(p.font());
  for (CheckItem& item : checks) {
    if (!item.shown) continue;
    const QImage box = LoadPicture("BITMAP", item.checked ? PIC_CHECKED : PIC_UNCHECKED);
    const int y = kTextRowHeight * item.row;
    p.drawImage(QPoint(kTextLeft, y + (kTextRowHeight - box.height()) / 2), box);
    const int textLeft = kTextLeft + box.width() + 6;
    p.setPen(item.colour);
    // A text longer than the page goes on below rather than past the edge.
    const std::string text = Trim(item.text, " \t\r\n");
    int lines = 1;
    const int end = DrawWrappedText(p, text, QRect(textLeft, y, width() - textLeft, height() - y), {}, &lines);
    // Text that wraps claims the full width to the right edge; a single line claims only its
    // measured width. The height is at least one row.
    const int widest = lines > 1 ? width() - textLeft : metrics.horizontalAdvance(Q(text));
    item.textRect = QRect(textLeft, y, std::min(widest, width() - textLeft), std::max(end - y, kTextRowHeight));
    // The click rectangle starts at the box, so clicking the box or the text both toggle the item.
    item.clickRect = QRect(kTextLeft, y, item.textRect.right() - kTextLeft + 1, item.textRect.height());
  }
}

void CWizardPage::mouseMoveEvent(QMouseEvent* e) {
  const bool overLink = link.shown && linkRect.contains(e->position().toPoint());
  setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CWizardPage::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  // The link is tested first; a click on it never reaches the check items.
  if (link.shown && linkRect.contains(at)) {
    ClickLink();
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (checks[i].shown && checks[i].clickRect.contains(at)) OnCheckItem(i);
}

bool CWizardPage::ClickCheckItem(int index) {
  // Only indexes 0 to 2 of a shown item are accepted; anything else returns false without calling
  // OnCheckItem.
  if (index < 0 || index > 2 || !checks[index].shown) return false;
  OnCheckItem(index);
  return true;
}
