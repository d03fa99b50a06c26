/*
 * Runs the installation on a worker started by `workers_` and carries the worker's sink calls over
 * to the page's thread as queued calls. Every ending becomes a UM_INSTALL_DONE message that picks
 * the failure or completion page. A legacy-library player gets its source list back from the
 * worker. The page then uploads the files itself, one at a time, and polls the current job's phase
 * with a timer that it restarts after each tick. When `legacyDirectMode_` points to 1,
 * DirectUploadWorker drives the bulk-pipe player instead.
 */
#include "update/InstallPage.h"

#include <QTimer>
#include <QTimerEvent>
#include <chrono>
#include <cstdio>
#include <thread>

#include "device/BulkPlayer.h"
#include "device/LegacyPlayer.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "shell/Messages.h"
#include "shell/PercentBar.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "update/DownloadPage.h"
#include "update/FirmwareInfo.h"

namespace {

constexpr int kStatusTickMs = 10;
constexpr int kCompletionDelayMs = 500;

// Lower-cases the code first, so "SPN", "por" and "Fre" all place the note on row 11 and every
// other language on row 10.
int NoteRow(const std::string& language) {
  const std::string code = Lower(language);
  return code == "spn" || code == "por" || code == "fre" ? 11 : 10;
}

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

CInstallPage::CInstallPage(CUpdaterHostDlg& host, CBulkPlayer* bulk, const int* legacyDirectMode)
    : CUpdatePage(IDD_INSTALL, host), bulk_(bulk), legacyDirectMode_(legacyDirectMode) {
  // The success value comes in `wParam`; `lParam` is ignored.
  OnMessage(UM_INSTALL_DONE, [this](std::uintptr_t wParam, std::intptr_t) { OnInstallDone(static_cast<int>(wParam)); });
}

CInstallPage::~CInstallPage() = default;

void CInstallPage::PreparePage() {
  title.Set(LoadString(IDS_INSTALL_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_INSTALL_BODY), kWhite, 7);
  note.Set(LoadString(IDS_INSTALL_NOTE), kYellow, NoteRow(LoadString(IDS_LANGUAGE_CODE)));
  link.shown = 0;
  ShowDeviceSummary(*this, Ctx());
}

// Builds the services and takes the job here, on the page's thread, so that the worker reads
// copies and never the record itself. In direct mode without a bulk player, the queued Finish(0,
// 0) posts a failure and no worker starts.
int CInstallPage::StartWork() {
  InstallServices services{*host_.Platform().fileSystem, host_.Platform().mediaDevices.get(), host_.OsKind(),
                           host_.Platform().CacheFolder(), PostsTo(this), host_.Platform().volumes.get()};
  if (legacyDirectMode_ != nullptr && *legacyDirectMode_ == 1) {
    if (bulk_ == nullptr) {
      Finish(0, 0);
      return 0;
    }
    workers_.Start([this, services, job = TakeInstallJob(Ctx())](CWorkerThread&) {
      DirectUploadWorker(job, services, *bulk_, *this);
    });
    return 1;
  }
  workers_.Start([this, services, job = TakeInstallJob(Ctx())](CWorkerThread&) { InstallWorker(job, services, *this); });
  return 1;
}

// ---- the worker's sink

void CInstallPage::ResetBar(int maximum) {
  // Each sink call runs later on the page's thread. A page without a bar simply skips the drawing.
  QMetaObject::invokeMethod(this, [this, maximum] {
    if (CPercentBar* bar = Bar()) {
      bar->setRange(0, maximum);
      bar->SetTextColor(Qt::black);
      bar->setValue(0);
      bar->SetText("0 %");
      bar->repaint();
    }
  }, Qt::QueuedConnection);
}

void CInstallPage::SetBar(int position, const std::string& text) {
  QMetaObject::invokeMethod(this, [this, position, text] {
    if (CPercentBar* bar = Bar()) {
      bar->SetText(text);
      bar->setValue(position);
    }
  }, Qt::QueuedConnection);
}

void CInstallPage::Warn(int stringId) {
  QMetaObject::invokeMethod(this, [this, stringId] { host_.ShowWarning(stringId, ""); }, Qt::QueuedConnection);
}

void CInstallPage::Finish(int success, int warningId) {
  QMetaObject::invokeMethod(this, [this, success, warningId] {
    if (warningId != 0) host_.ShowWarning(warningId, "");
    // The result is posted, not handled at once, so it is queued after the warning has been shown.
    host_.Ui().PostToPage(IDD_INSTALL, UM_INSTALL_DONE, static_cast<std::uintptr_t>(success), 0);
  }, Qt::QueuedConnection);
}

void CInstallPage::StartLegacyUploads(std::vector<std::string> sources) {
  // The list is moved into the queued call. The index restarts at 0 on the page's thread before
  // the first upload begins.
  QMetaObject::invokeMethod(this, [this, sources = std::move(sources)] {
    legacySources_ = sources;
    legacyNext_ = 0;
    BeginNextLegacyUpload();
  }, Qt::QueuedConnection);
}

// Runs on the worker's thread, so only the worker sleeps and the page keeps drawing.
void CInstallPage::Pause(int milliseconds) { Sleep(milliseconds); }

// ---- the result

void CInstallPage::OnInstallDone(int success) {
  if (host_.GetCurrentPage() != this) return;   // a result from before the page was left
  // Any value other than 1, including 0 from a legacy failure, leads to the failure page.
  if (success != 1) {
    Show(IDD_FAILURE);
    return;
  }
  // The completion page follows 500 ms later, and only if the user is still on this page.
  QTimer::singleShot(kCompletionDelayMs, this, [this] {
    if (host_.GetCurrentPage() == this) Show(IDD_COMPLETION);
  });
}

// ---- uploads through the legacy library: one file at a time, each to its result

void CInstallPage::BeginNextLegacyUpload() {
  const auto& player = Ctx().legacyDevice;
  // A missing legacy player or an exhausted list posts failure; the tick handler only calls this
  // while sources remain.
  if (!player || legacyNext_ >= legacySources_.size()) {
    host_.Ui().PostToPage(IDD_INSTALL, UM_INSTALL_DONE, 0, 0);
    return;
  }
  // The post-increment makes `legacyNext_` count the files handed over so far: after the first
  // file it is 1.
  player->BeginUpdateJob(legacySources_[legacyNext_++]);
  // Only one status timer runs at a time.
  if (statusTimer_ == 0) statusTimer_ = startTimer(kStatusTickMs);
}

void CInstallPage::timerEvent(QTimerEvent* e) {
  if (e->timerId() != statusTimer_) return CUpdatePage::timerEvent(e);
  OnStatusTick();
}

void CInstallPage::OnStatusTick() {
  // The timer fires once per tick. It is killed here and restarted by `again` only for the phases
  // that are still waiting.
  killTimer(statusTimer_);
  statusTimer_ = 0;
  const auto& player = Ctx().legacyDevice;
  const std::shared_ptr<LegacyUpdateJob> job = player ? player->CurrentJob() : nullptr;
  // With no current job, no timer is restarted and polling stops here.
  if (!job) return;
  const auto again = [this] { statusTimer_ = startTimer(kStatusTickMs); };
  switch (job->phase.load()) {
    case kLegacyPhaseIdle:
      again();
      break;
    case kLegacyPhaseWriting:
      again();
      // A writing phase is acknowledged by setting it back to idle, and polling goes on.
      job->phase = kLegacyPhaseIdle;
      break;
    case kLegacyPhaseUpdateStarted:
      job->phase = kLegacyPhaseIdle;
      if (legacyNext_ < legacySources_.size()) {   // the next file only once this one has its result
        // The bar shows finished files. With 3 sources, after the first file's result the position
        // is 1 and the text is "33 %" (100 * 1 / 3 truncated).
        SetBar(static_cast<int>(legacyNext_), StepText(static_cast<int>(100 * legacyNext_ / legacySources_.size()), false));
        BeginNextLegacyUpload();
        return;
      }
      // After the last file the bar is filled directly, since this already runs on the page's
      // thread.
      if (CPercentBar* bar = Bar()) {
        bar->setValue(bar->maximum());
        bar->SetText("100 %");
      }
      // Success is posted after kInstallPacingMs (200 ms), so "100 %" stays visible.
      QTimer::singleShot(kInstallPacingMs, this, [this] { host_.Ui().PostToPage(IDD_INSTALL, UM_INSTALL_DONE, 1, 0); });
      break;
    case kLegacyPhaseFailed:
      job->phase = kLegacyPhaseIdle;
      host_.Ui().PostToPage(IDD_INSTALL, UM_INSTALL_DONE, 0, 0);
      break;
    default:
      again();
  }
  // This is reached for every phase except the hand-over to the next file, which returns earlier.
  if (job->finished == 1) player->EndJob();
}
