/*
 * Hosts the wizard: builds the pages through the factory, runs its own event loop until a close
 * request arrives, and moves between pages at one screen place. The update record ctx_ is shared
 * by every page. Callbacks from the side-file fetcher and the slide are queued onto the
 * user-interface thread before they touch a page. The run goes PrepareRun, prepaint of Welcome,
 * head catalogue fetch, launcher timer, then the first page. The destructor stops side files and
 * frees the pages before releasing the devices and deleting extracted files.
 */
#include "shell/UpdaterHostDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QStyle>
#include <QTimerEvent>

#include "shell/BackBuffer.h"
#include "shell/Messages.h"
#include "shell/Pictures.h"
#include "shell/QtUiPort.h"
#include "shell/StringIds.h"
#include "shell/WizardEvent.h"
#include "shell/WizardPage.h"
#include "update/PackageWorker.h"

namespace {
// The system's close-message number, used here as the private close request that event() watches
// for.
constexpr unsigned WM_CLOSE_REQUEST = 0x0010;
}  // namespace

CUpdaterHostDlg::CUpdaterHostDlg(PlatformContext& platform, int osKind, PageFactory factory, WizardServices services)
    : backBuffer_(MakeBackBuffer(1024, 768)),
      platform_(platform),
      osKind_(osKind),
      factory_(std::move(factory)),
      services_(std::move(services)),
      ui_(std::make_unique<CQtUiPort>(*this)),
      sideFiles_(platform, ctx_, [this](int kind) { OnSideFileArrived(kind); }),
      slide_([this] { RepaintCurrentPage(); }),
      title_(GetUpdaterTitle(*platform.fileVersion, 1)),
      launcherExchange_([this] { return FinishLauncherUpdate(platform_.fileVersion->OwnProgramPath()); }) {
  setObjectName("host");
  setWindowTitle(QString::fromStdString(title_));
  setWindowIcon(AppIcon());
  // Pages exist from construction, hidden, but are initialised only in PrepareRun.
  CreatePages();
}

CUpdaterHostDlg::~CUpdaterHostDlg() {
  // Set first so that nothing left in the loop keeps running against a host being torn down.
  ending_ = true;
  // Side-file callbacks capture this host, so they are stopped before any page goes.
  sideFiles_.StopAll();
  // The raw page pointers are cleared before the owned pages are freed, so none points to a freed
  // page.
  currentPage_ = previousPage_ = nullptr;
  pages_.clear();
  ownedPages_.clear();   // each page joins its worker
  ctx_.legacyDevice.reset();
  ctx_.mtpAccess.reset();
  // Files extracted into the cache folder are deleted when the wizard ends.
  DeleteExtractedFiles(*platform_.fileSystem, platform_.CacheFolder(), ctx_.extractedFileList);
  ctx_.installFileList.clear();
}

void CUpdaterHostDlg::CreatePages() {
  for (int id : kPageOrder) {
    // The factory may return null for an id it does not build; that page is then absent, and
    // Page() returns null for it.
    std::unique_ptr<CWizardPage> page = factory_ ? factory_(id, *this) : nullptr;
    if (!page) continue;
    page->hide();
    pages_.push_back(page.get());
    ownedPages_.push_back(std::move(page));
  }
}

CWizardPage* CUpdaterHostDlg::Page(int dialogId) const {
  // Linear search in kPageOrder order; the first page with the id wins.
  for (CWizardPage* p : pages_)
    if (p->DialogId() == dialogId) return p;
  return nullptr;
}

void CUpdaterHostDlg::PrepareRun() {
  // The host hook runs before any page's InitDialog.
  if (services_.prepareHost) services_.prepareHost(*this);
  for (CWizardPage* page : pages_) page->InitDialog();
}

int CUpdaterHostDlg::RunModal() {
  PrepareRun();
  // Prepaint comes before the head catalogue fetch, which may block.
  PrepaintFirstPage();
  if (services_.fetchHeadCatalogue) services_.fetchHeadCatalogue(*this);
  launcherTimer_ = startTimer(kLauncherTimerMs);
  ShowFirstPage();
  QEventLoop loop;
  while (!ending_) loop.processEvents(QEventLoop::WaitForMoreEvents);
  for (CWizardPage* p : pages_) p->hide();
  return 0;
}

// The head catalogue is fetched before the first page shows, and the fetch
// may wait for the network library: the page is painted once off screen
// meanwhile, so its pictures and fonts are loaded when it shows.
void CUpdaterHostDlg::PrepaintFirstPage() {
  CWizardPage* welcome = Page(IDD_WELCOME);
  if (!welcome) return;
  welcome->PreparePage();
  welcome->Prepaint();
}

void CUpdaterHostDlg::ShowFirstPage() {
  CWizardPage* welcome = Page(IDD_WELCOME);
  if (!welcome) return;
  welcome->ensurePolished();
  // The page is shown before centring, so its frame size is known.
  welcome->show();   // lays out the page and gives it its size
  const QRect screen = welcome->screen()->geometry();
  const QSize outer = welcome->frameGeometry().size();
  // Example: a 1920 x 1080 screen and a 600 x 400 frame give the top left (660, 340).
  welcome->move(screen.center().x() - outer.width() / 2, screen.center().y() - outer.height() / 2);
  welcome->activateWindow();
  welcome->raise();
  // Previous and current both start as Welcome, so the first slide has a waiting picture.
  previousPage_ = welcome;
  currentPage_ = welcome;
  // Later pages open at this same place.
  lastPlace_ = welcome->frameGeometry();
  // PreparePage runs again now that the page is shown and sized.
  welcome->PreparePage();
  welcome->StartWork();
  if (services_.afterPageShown) services_.afterPageShown(*this, *welcome);
}

int CUpdaterHostDlg::ShowPage(CWizardPage* page) {
  // A page the factory did not build shows nothing and returns 0.
  if (!page) return 0;
  // Any running slide stops counting as animating once the page changes.
  ctx_.pictureAnimating = 0;
  CWizardPage* visible = nullptr;
  for (CWizardPage* p : pages_)
    if (p->isVisible()) {
      visible = p;
      break;
    }
  // The visible page becomes the previous one and leaves its place for the new page.
  if (visible) {
    previousPage_ = visible;
    lastPlace_ = visible->frameGeometry();
  }
  if (lastPlace_.isValid()) page->move(lastPlace_.topLeft());
  page->show();
  // The old pages are moved to the new page's position before hiding, so every page reappears at
  // the same place.
  for (CWizardPage* p : pages_)
    if (p != page && p->isVisible()) {
      p->move(page->pos());
      p->hide();
    }
  currentPage_ = page;
  page->activateWindow();
  page->raise();
  page->PreparePage();
  page->update();
  // The page's own work starts last, and its result is returned to the caller.
  const int result = page->StartWork();
  if (services_.afterPageShown) services_.afterPageShown(*this, *page);
  return result;
}

void CUpdaterHostDlg::BackToDevicePage() {
  // A matched catalogue goes back to the found-device page, anything else to Connect.
  ShowPage(Page(ctx_.catalogueMatched == 1 ? IDD_FOUND_DEVICE : IDD_CONNECT));
}

void CUpdaterHostDlg::ShowWarning(int stringId, const std::string& code) { ui_->ShowWarning(stringId, code); }

int CUpdaterHostDlg::SetDeviceMatched(int flag) {
  // Without a Welcome page the flags stay untouched and 0 is returned.
  if (!Page(IDD_WELCOME)) return 0;
  // Any flag other than 1 clears both the matched and the present flags.
  ctx_.catalogueMatched = ctx_.devicePresent = flag == 1 ? 1 : 0;
  return 1;
}

void CUpdaterHostDlg::ResetAfterCatalogueFailure() {
  // Both resets clear the record first, then the two flags.
  ctx_.OnCatalogueFailed();
  SetDeviceMatched(0);
}

void CUpdaterHostDlg::ResetAfterRemoval() {
  ctx_.OnPlayerRemoved();
  SetDeviceMatched(0);
}

void CUpdaterHostDlg::OnSideFileArrived(int kind) {
  // May be called from a worker thread; the work is queued to run on the user-interface thread.
  QMetaObject::invokeMethod(this, [this, kind] {
    // A player picture slides in; any other side file only repaints the current page.
    if (kind == kSidePicture) return SlideInPlayerPicture();
    if (CWizardPage* page = GetCurrentPage()) page->update();
  }, Qt::QueuedConnection);
}

QImage CUpdaterHostDlg::PlayerPicture(const std::string& path) const {
  // An empty path gives a null image rather than a failed file load.
  return path.empty() ? QImage() : LoadPictureFile(QString::fromStdString(platform_.fileSystem->HostPath(path)));
}

QImage CUpdaterHostDlg::WaitingPicture(const CWizardPage* page) const {
  // The Connect page waits with its connecting picture, every other page, or none, with the
  // default one.
  return page != nullptr && page == Page(IDD_CONNECT) ? LoadPicture("CONNECTING", PIC_CONNECTING)
                                                      : LoadPicture("DEFAULT", PIC_DEFAULT);
}

void CUpdaterHostDlg::SlideInPlayerPicture() {
  ctx_.pictureAnimating = 1;
  // Slides from the previous page's waiting picture to the player's picture, then marks the
  // animation over and repaints.
  slide_.Start({WaitingPicture(previousPage_), PlayerPicture(ctx_.productPicturePath.get()), [this] {
                  ctx_.pictureAnimating = 0;
                  if (CWizardPage* page = GetCurrentPage()) page->update();
                }});
}

void CUpdaterHostDlg::SlideOutPlayerPicture(const std::string& path) {
  ctx_.pictureAnimating = 1;
  // The reverse slide: from the player's picture, or the default when no path is given, to the
  // current page's waiting picture.
  slide_.Start({path.empty() ? LoadPicture("DEFAULT", PIC_DEFAULT) : PlayerPicture(path),
                WaitingPicture(GetCurrentPage()), [this, path] {
                  ctx_.pictureAnimating = 0;
                  // A player that arrived meanwhile keeps its own picture.
                  if (ctx_.productPicturePath.get() == path) ctx_.productPicturePath.clear();
                  if (CWizardPage* page = GetCurrentPage()) page->update();
                }});
}

// The slide starts from the default picture; with no path it ends on the default picture too.
void CUpdaterHostDlg::SlideInCachedPicture(const std::string& path) {
  ctx_.pictureAnimating = 1;
  const QImage fallback = LoadPicture("DEFAULT", PIC_DEFAULT);
  slide_.Start({fallback, path.empty() ? fallback : PlayerPicture(path), [this, path] {
                  ctx_.pictureAnimating = 0;
                  // Only the page that asked for it takes the picture.
                  if (CWizardPage* page = GetCurrentPage(); page && page->DialogId() == IDD_MANUAL_CONFIRM) {
                    ctx_.productPicturePath = path;
                    page->update();
                  }
                }});
}

void CUpdaterHostDlg::RepaintCurrentPage() {
  // The slide may call this from its timer, so the repaint is queued.
  QMetaObject::invokeMethod(this, [this] {
    if (CWizardPage* page = GetCurrentPage()) page->update();
  }, Qt::QueuedConnection);
}

// Posted rather than handled at once, so the handler in progress finishes before the loop ends.
void CUpdaterHostDlg::CloseRequest() { PostWizardMessage(this, WM_CLOSE_REQUEST); }

bool CUpdaterHostDlg::event(QEvent* e) {
  if (e->type() == CWizardEvent::EventType() && static_cast<CWizardEvent*>(e)->message == WM_CLOSE_REQUEST) {
    // The event is taken here and never reaches the base class.
    ending_ = true;
    return true;
  }
  return QWidget::event(e);
}

void CUpdaterHostDlg::timerEvent(QTimerEvent* e) {
  // Any other timer goes to the base class.
  if (e->timerId() != launcherTimer_) return QWidget::timerEvent(e);
  // Once Tick reports nothing more to do, the launcher timer is stopped for good.
  if (!launcherExchange_.Tick()) {
    killTimer(launcherTimer_);
    launcherTimer_ = 0;
  }
}

