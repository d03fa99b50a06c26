/*
 * Runs pages 113 and 107. On the warning page Next leads to the format, and Back resets the
 * operation to a normal update and returns to the choice page by the version verdict. The format
 * page starts FormatWorker on its own thread with itself as the sink: the sink methods queue the
 * bar reset and any message box, and post progress and done messages. Their handlers fill the bar
 * in ten steps; on success it pauses and shows the installation, on failure it returns to Welcome.
 */
#include "update/FormatPage.h"

#include <QTimer>
#include <algorithm>

#include "shell/InfoField.h"
#include "shell/Messages.h"
#include "shell/PercentBar.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "update/DownloadPage.h"
#include "shell/UpdateContext.h"

namespace {
constexpr int kDonePauseMs = 200;
constexpr int kBarSteps = 10;
}  // namespace

// ---- Data-loss warning (113)

CFormatWarningPage::CFormatWarningPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FORMAT_WARNING, host) {
  OnCommand(IDC_NEXT, [this] { Show(IDD_FORMAT); });
  OnCommand(IDC_BACK, [this] {
    // Going back drops any cross-platform or mode-change choice, so the choice page starts from a
    // normal update.
    Ctx().operationKind = kFirmwareUpdate;
    Ctx().targetMode = kTargetUnchanged;
    Show(Ctx().versionVerdict == kVersionNewer ? IDD_NEW_FIRMWARE : IDD_UP_TO_DATE);
  });
  OnCommand(IDC_CANCEL, [this] { OnCancelRequest(); });
}

void CFormatWarningPage::PreparePage() {
  SetStandardTexts(IDS_FORMAT_WARNING_TITLE, IDS_FORMAT_WARNING_BODY);
  body.row = 9;
  ShowDeviceSummary(*this, Ctx());
}

// ---- Formatting (107)

CFormatPage::CFormatPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FORMAT, host) {
  OnMessage(UM_FORMAT_PROGRESS, [this](std::uintptr_t, std::intptr_t) { OnProgress(); });
  OnMessage(UM_FORMAT_DONE, [this](std::uintptr_t wParam, std::intptr_t) { OnDone(wParam == 1); });
  // Checked at construction and again on each PreparePage; a numbered media manager window closes
  // the wizard.
  if (CheckMediaManager(*host_.Platform().windows, host_.Ui())) host_.CloseRequest();
}

CFormatPage::~CFormatPage() { worker_.Stop(); }

void CFormatPage::PreparePage() {
  SetStandardTexts(IDS_FORMAT_TITLE, IDS_FORMAT_BODY);
  note.Set(LoadString(IDS_FORMAT_NOTE), kYellow, 10);
  ShowDeviceSummary(*this, Ctx());
  if (CheckMediaManager(*host_.Platform().windows, host_.Ui())) host_.CloseRequest();
}

int CFormatPage::StartWork() {
  // Stops any earlier worker before reusing it and restarting the count at zero.
  worker_.Stop();   // an earlier format of this run has reported
  progressCount_ = 0;
  PlatformContext& platform = host_.Platform();
  FormatServices services{platform.formatter.get(), platform.mediaDevices.get(), host_.OsKind(), PostsTo(this)};
  worker_.Start([this, services, job = TakeFormatJob(Ctx())](CWorkerThread& self) {
    FormatWorker(job, services, *this, self);
  });
  return 1;
}

// ---- the worker's sink

void CFormatPage::ResetBar() {
  // Called from the worker, so the bar is changed on the page's thread.
  QMetaObject::invokeMethod(this, [this] {
    if (CPercentBar* bar = Bar()) {
      bar->setRange(0, kBarSteps);
      bar->setValue(0);
      bar->SetText("0 %");
      bar->repaint();
    }
  }, Qt::QueuedConnection);
}

void CFormatPage::Progress() { PostWizardMessage(this, UM_FORMAT_PROGRESS); }

void CFormatPage::Done(bool formatted, int messageId) {
  // The message box is queued on its own; UM_FORMAT_DONE is posted either way.
  if (messageId != 0)
    QMetaObject::invokeMethod(this, [this, messageId] { host_.Ui().MessageBox(LoadString(messageId), "", MB_OK); },
                              Qt::QueuedConnection);
  PostWizardMessage(this, UM_FORMAT_DONE, formatted ? 1 : 0);
}

// ---- the page

void CFormatPage::OnProgress() {
  const int count = ++progressCount_;
  // More notices than steps would run the bar past its end.
  if (CPercentBar* bar = Bar()) {
    // The third notice shows 30 %; the twelfth still shows 100 % with the value held at 10.
    bar->SetText(CPercentBar::FormatPercent(std::min(count, kBarSteps) * 10));
    bar->setValue(std::min(count, kBarSteps));
  }
}

void CFormatPage::OnDone(bool formatted) {
  if (formatted) {
    if (CPercentBar* bar = Bar()) {
      bar->SetText(CPercentBar::FormatPercent(100));
      bar->setValue(kBarSteps);
      bar->repaint();
    }
    // The full bar stays a moment before the installation page.
    QTimer::singleShot(kDonePauseMs, this, [this] {
      // Moves on only if this page is still current when the pause ends.
      if (host_.GetCurrentPage() == this) Show(IDD_INSTALL);
    });
    return;
  }
  // Only mass storage players get the failure warning; every failure returns to Welcome.
  if (Ctx().deviceKind == kMassStoragePlayer) host_.ShowWarning(IDS_FORMAT_FAILED, "");
  Show(IDD_WELCOME);
}
