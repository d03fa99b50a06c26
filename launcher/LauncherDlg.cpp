#include "LauncherDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "LauncherSettings.h"
#include "LauncherStart.h"
#include "LauncherTexts.h"
#include "platform/EmbeddedFiles.h"
#include "platform/Platform.h"

extern const EmbeddedFile kLauncherPictures[];

namespace {

constexpr int kBelowPicture = 50;   // the download line and the progress bar
constexpr int kProgressSteps = 10000;   // a fraction of the total, so files over 2 GiB show too
const QColor kStatusColour(255, 255, 255);
const QColor kDownloadColour(0x36, 0x3F, 0x52);
constexpr int kLanguageCodeText = 247;

QPixmap LoadPicture(const char* name) {
  QPixmap picture;
  const std::string_view data = FindEmbedded(kLauncherPictures, name);
  picture.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<uint>(data.size()));
  return picture;
}

QString Text(int id) { return QString::fromStdString(LoadLauncherText(id)); }

// The face for the language's Chinese characters, kana and Hangul, where the
// table's face is missing: they never come from another language's face.
QString CjkFace() {
  static constexpr std::pair<const char*, const char*> kFaces[] = {{"chs", "Noto Sans CJK SC"},
                                                                    {"cht", "Noto Sans CJK TC"},
                                                                    {"jpn", "Noto Sans CJK JP"},
                                                                    {"kor", "Noto Sans CJK KR"}};
  const std::string code = LoadLauncherText(kLanguageCodeText);
  for (const auto& [language, face] : kFaces)
    if (code == language) return QString::fromLatin1(face);
  return {};
}

// The table's face, then what stands in for it: a CJK language's own face is one
// of that language's, anything else takes a metric twin of the Western face.
// Message boxes draw with the application's font: the CJK face backs it too.
QStringList LauncherFaces() {
  static const QStringList faces = [] {
    const QString face = Text(IDS_FONT_FACE), cjk = CjkFace();
    if (cjk.isEmpty()) {
      QFont::insertSubstitutions(face, {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                        QStringLiteral("DejaVu Sans")});
      return QStringList{face};
    }
    QFont standard = QApplication::font();
    standard.setFamilies({standard.family(), cjk});
    QApplication::setFont(standard);
    return QStringList{face, cjk};
  }();
  return faces;
}

// The table's face and height ("-12": a character height of 12 pixels).
QFont LauncherFont(bool bold) {
  QFont font(LauncherFaces());
  font.setPixelSize(std::max(1, std::abs(std::atoi(LoadLauncherText(IDS_FONT_HEIGHT).c_str()))));
  font.setBold(bold);
  return font;
}

}  // namespace

CLauncherDlg::CLauncherDlg(PlatformContext& platform, ManagerSettings settings)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      platform_(platform),
      manager_(std::make_unique<CDownloadManager>(platform, loop_, *this, std::move(settings))),
      picture_(LoadPicture("banner.png")),
      bold_(LauncherFont(true)),
      normal_(LauncherFont(false)),
      status_(Text(IDS_VERIFYING_VERSION)),
      info1_(Text(IDS_MAY_TAKE_MINUTES)),
      info2_(Text(IDS_RUNS_WHEN_FINISHED)) {
  setWindowTitle(QString::fromLatin1(kLauncherCaption));
  setWindowIcon(LoadPicture("icon.png"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, kProgressSteps);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  LayOut();
}

CLauncherDlg::~CLauncherDlg() {
  manager_->CloseConnection();
  manager_.reset();   // before the loop its transfers watch
}

void CLauncherDlg::LayOut() {
  const int w = picture_.width(), h = picture_.height();
  setFixedSize(w, h + kBelowPicture);
  downloadRect_ = QRect(10, h + 10, w - 20, 20);
  progress_->setGeometry(10, h + 26, w - 20, 15);
  statusRect_ = QRect(180, 26, w - 190, 40);
  info1Rect_ = QRect(180, 66, w - 190, 40);
  info2Rect_ = QRect(180, 93, w - 190, 40);
}

void CLauncherDlg::Start() { manager_->Start(); }

void CLauncherDlg::ShowWindow() {
  show();   // first: the frame's size is known once it is shown
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
  }
  raise();
  activateWindow();
}

void CLauncherDlg::FileStarted(const std::string& name) {
  downloadLabel_ = Text(IDS_FILE_DOWNLOAD);
  fileName_ = QString::fromStdString(name);
  repaint();
}

void CLauncherDlg::ProgressRange(std::uint64_t total) { total_ = total; }

void CLauncherDlg::ProgressPos(std::uint64_t received) {
  const long double share = total_ == 0 ? 0.0L : static_cast<long double>(std::min(received, total_)) / total_;
  progress_->setValue(static_cast<int>(share * kProgressSteps));
}

void CLauncherDlg::MainVersion(const std::string& version) {
  status_ = QString::fromStdString(version.empty() ? LoadLauncherText(IDS_VERIFYING_VERSION)
                                                   : FormatLauncherText(IDS_UPDATING_TO, version));
  repaint();
}

void CLauncherDlg::Finished() {
  manager_->CloseConnection();
  FinishUpdate(platform_, manager_->HandOffFacts(), *this, [this] { return platform_.power->RequestRestart(); });
}

// On the watchdog's thread, while this thread may be anywhere.
void CLauncherDlg::ConnectionHung() {
  StartMainProgram(platform_);
  TerminateOwnProcess();
}

void CLauncherDlg::LetMessageThrough() { QCoreApplication::processEvents(); }

void CLauncherDlg::Disappear() { hide(); }

bool CLauncherDlg::AskYesNo(const std::string& question) {
  if (LauncherAutopilot()) {
    std::printf("question: %s\nanswer: Yes\n", question.c_str());
    std::fflush(stdout);
    return true;
  }
  return QMessageBox::question(nullptr, QString::fromLatin1(kLauncherCaption), QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CLauncherDlg::ShowError(const std::string& text) {
  if (LauncherAutopilot()) {
    std::printf("message: %s\n", text.c_str());
    std::fflush(stdout);
    return;
  }
  QMessageBox::critical(nullptr, QString::fromLatin1(kLauncherCaption), QString::fromStdString(text));
}

void CLauncherDlg::EndLauncher() {
  ending_ = true;
  close();
  QCoreApplication::exit(0);
}

void CLauncherDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.drawPixmap(0, 0, picture_);
  const int wrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  p.setPen(kStatusColour);
  p.setFont(bold_);
  p.drawText(statusRect_, wrap, status_);
  p.setFont(normal_);
  p.drawText(info1Rect_, wrap, info1_);
  p.drawText(info2Rect_, wrap, info2_);
  const int line = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  p.setPen(kDownloadColour);
  p.setFont(bold_);
  // A CJK face is taller than the room above the bar: its line moves up until it clears the bar.
  const int tooTall = QFontMetrics(bold_).height() - (progress_->y() - downloadRect_.top());
  const QRect downloadRect = downloadRect_.translated(0, -std::max(0, tooTall));
  p.drawText(downloadRect, line, downloadLabel_);
  const QRect nameRect = downloadRect.adjusted(QFontMetrics(bold_).horizontalAdvance(downloadLabel_), 0, 0, 0);
  p.setFont(normal_);
  p.setClipRect(nameRect);
  p.drawText(nameRect, line, fileName_);
}

// Only the end of the run closes it: the close box does nothing.
void CLauncherDlg::closeEvent(QCloseEvent* event) {
  if (!ending_) event->ignore();
}
