/*
 * Runs the package job of page 106 on a worker thread and turns its outcome into the next page.
 * StartWork numbers each run, asks earlier workers to stop, and starts one that runs RunPackageJob
 * with a Reporter, which queues bar changes and lets the job go on only while its run is the shown
 * one. The outcome comes back queued to the page's thread, where only the latest run applies its
 * job to the context; Finish then posts UM_PACKAGE_DONE, which OnPackageDone maps to the format
 * warning, installation, no-space or connection page. The file also builds the device summary
 * other pages show.
 */
#include "update/DownloadPage.h"

#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "shell/Messages.h"
#include "shell/PercentBar.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "update/ChoiceRules.h"
#include "update/PackageWorker.h"

namespace {

constexpr int kSuccessPauseMs = 1000;

std::string ModeName(int deviceKind) {
  switch (deviceKind) {
    case kMassStoragePlayer: return LoadString(IDS_TARGET_MSC);
    case kMtpPlayer: return LoadString(IDS_TARGET_MTP);
    case kPfdPlayer: return LoadString(IDS_TARGET_PFD);
    default: return "";
  }
}

// The bar holds an int: very long packages are shown in coarser steps.
int BarUnits(std::uint64_t value, std::uint64_t length) {
  // The smallest shift that fits `length` into an int; a length of 2^32 needs shift 2 (2^31 still
  // exceeds INT_MAX, 2^30 does not), so the bar counts in units of 4.
  int shift = 0;
  while ((length >> shift) > static_cast<std::uint64_t>(INT_MAX)) ++shift;
  return static_cast<int>(value >> shift);
}

}  // namespace

std::string DisplayVersion(const std::string& version) {
  // With no "-", find gives npos and substr keeps the whole text; "1.2A-beta" becomes "1.2a". Only
  // ASCII capitals are lowered.
  std::string shown = version.substr(0, version.find('-'));
  std::transform(shown.begin(), shown.end(), shown.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return shown;
}

DeviceSummary SummaryTexts(const UpdateContext& ctx) {
  DeviceSummary s;
  s.device = LoadString(IDS_LABEL_DEVICE) + ctx.modelName;
  const std::string current = LoadString(IDS_LABEL_CURRENT) + "v" + ctx.currentVersion;
  const std::string next = LoadString(IDS_LABEL_NEW) + "v";
  // Any other operationKind leaves current and next empty.
  if (ctx.operationKind == kFirmwareUpdate) {
    s.current = current;
    s.next = next + DisplayVersion(ctx.newVersion);
  } else if (ctx.operationKind == kCrossUpdate) {
    const bool fromMsc = ctx.deviceKind == kMassStoragePlayer;
    // Every device kind other than mass storage is labelled as MTP here.
    s.current = current + " " + LoadString(fromMsc ? IDS_MODE_MSC : IDS_MODE_MTP);
    const ModeTarget target = ModeTargetOf(ctx);
    s.next = next + DisplayVersion(target.version) + " " + target.name;
  } else if (ctx.operationKind == kModeChange) {
    const ModeTarget target = ModeTargetOf(ctx);
    s.current = current + " " + ModeName(ctx.deviceKind);
    // Here the target version is not passed through DisplayVersion, and next stays empty when the
    // target has no name.
    if (!target.name.empty()) s.next = next + target.version + " " + target.name;
  }
  return s;
}

// Worker side of the page: bar changes are queued to the user-interface
// thread, one per new percentage, so the worker never waits for it.
class CDownloadPage::Reporter : public IPackageProgress {
 public:
  Reporter(CDownloadPage& page, int run, CWorkerThread& self) : page_(page), run_(run), self_(self) {}
  void Progress(std::uint64_t position, std::uint64_t length, const std::string& text) override {
    // A repeated text is dropped unless the position is 0, so a transfer that starts over always
    // resets the bar.
    if (text == lastText_ && position != 0) return;
    lastText_ = text;
    CPercentBar* bar = page_.Bar();
    if (!bar) return;
    // Both values use the shift derived from `length`, so pos never exceeds max.
    const int max = BarUnits(length, length), pos = BarUnits(position, length);
    QMetaObject::invokeMethod(bar, [bar, max, pos, text] {
      // Position 0 marks a new transfer: colour and range are reset only then.
      if (pos == 0) {
        bar->SetTextColor(Qt::black);
        bar->setRange(0, max);
      }
      bar->SetText(text);
      bar->setValue(pos);
    }, Qt::QueuedConnection);
  }
  // The job goes on only while the thread is not stopped, its run is still the shown one (a new
  // StartWork or hideEvent changes shownRun_), and the host is not ending.
  bool Checkpoint() override { return self_.Checkpoint() && page_.shownRun_ == run_ && !page_.host_.Ending(); }

 private:
  CDownloadPage& page_;
  int run_;
  CWorkerThread& self_;
  std::string lastText_;
};

CDownloadPage::CDownloadPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_DOWNLOAD, host) {
  OnCommand(IDC_NEXT, [this] {
    // Next leaves the manual-package path and picks the page by the version verdict.
    Ctx().manualPackage = 0;
    ShowByVerdict();
  });
  OnCommand(IDC_BACK, [this] { BackToDevice(); });
  OnMessage(UM_PACKAGE_DONE, [this](std::uintptr_t w, std::intptr_t l) { OnPackageDone(w, l); });
}

void ShowDeviceSummary(CWizardPage& page, const UpdateContext& ctx, bool withNew) {
  const DeviceSummary s = SummaryTexts(ctx);
  page.SetFieldText(IDC_FIELD_DEVICE, s.device);
  page.SetFieldText(IDC_FIELD_CURRENT, s.current);
  if (withNew) page.SetFieldText(IDC_FIELD_NEW, s.next);
}

void CDownloadPage::PreparePage() {
  SetStandardTexts(IDS_DOWNLOAD_TITLE, IDS_DOWNLOAD_BODY);
  ShowDeviceSummary(*this, Ctx());
  if (QPushButton* back = Button(IDC_BACK)) back->setEnabled(false);
  if (CPercentBar* bar = Bar()) {   // a second run starts from an empty bar
    bar->SetText("");
    bar->setValue(bar->minimum());
  }
}

// The worker never waits for the user-interface thread: its message box is
// shown by the page when the outcome arrives.
int CDownloadPage::StartWork() {
  // A run started while this page is hidden gets shownRun_ 0, so its Checkpoint reports false from
  // the start.
  const int run = ++lastRun_;
  shownRun_ = isVisible() ? run : 0;
  startPage_ = host_.GetCurrentPage();   // this page, or the choice page of a manual update
  workers_.RequestStopAll();   // an earlier run ends at its next block
  PlatformContext& platform = host_.Platform();
  // The job is taken from the context on this thread before the worker starts, and the services
  // are built from the platform now.
  current_ = &workers_.Start([this, run, job = TakePackageJob(Ctx()),
                              services = PackageServices{*platform.internet, *platform.volumes, *platform.fileSystem,
                                                         platform.mediaDevices.get(), host_.OsKind(),
                                                         platform.CacheFolder()}](CWorkerThread& self) mutable {
    Reporter progress(*this, run, self);
    const PackageOutcome outcome = RunPackageJob(job, services, progress);
    // Back on the page's thread, an outdated run's outcome and job are dropped without touching
    // the context.
    QMetaObject::invokeMethod(this, [this, run, outcome, job = std::move(job)] {
      if (run != lastRun_) return;   // a later run took over
      ApplyPackageJob(Ctx(), job);
      Finish(outcome);
    }, Qt::QueuedConnection);
  });
  return 1;
}

void CDownloadPage::Finish(const PackageOutcome& outcome) {
  if (outcome.warning) host_.ShowWarning(outcome.warning, "");
  if (outcome.post) PostWizardMessage(this, UM_PACKAGE_DONE, outcome.wParam, outcome.lParam);
}

void CDownloadPage::OnPackageDone(std::uintptr_t wParam, std::intptr_t lParam) {
  // wParam 1 is success: after one second the wizard moves on only if the page shown at the start
  // is still current, via the data-loss warning when FormatBeforeInstall holds.
  if (wParam == 1) {
    QTimer::singleShot(kSuccessPauseMs, this, [this] {
      if (host_.GetCurrentPage() != startPage_) return;   // the user cancelled or left meanwhile
      Show(FormatBeforeInstall(Ctx()) ? IDD_FORMAT_WARNING : IDD_INSTALL);
    });
  } else if (lParam == kPackageNoSpace) {
    Show(IDD_NO_SPACE);
  } else if (lParam == kPackageConnectionLost) {
    Show(IDD_CONNECTION_REQUIRED);
  } else if (QPushButton* back = Button(IDC_BACK)) {
    back->setEnabled(true);
  }
}

void CDownloadPage::OnCancelRequest() {
  // The latest worker is held while the base cancel handling runs and released after it.
  if (current_) current_->Hold(true);
  CUpdatePage::OnCancelRequest();
  if (current_) current_->Hold(false);
}

void CDownloadPage::hideEvent(QHideEvent* e) {
  // Leaving the page ends every run at its next checkpoint.
  shownRun_ = 0;
  workers_.RequestStopAll();
  CUpdatePage::hideEvent(e);
}
