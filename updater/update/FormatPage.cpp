#include "update/FormatPage.h"

#include <QApplication>
#include <QThread>
#include <algorithm>

#include "shell/InfoField.h"
#include "shell/Messages.h"
#include "shell/PercentBar.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"
#include "update/DownloadPage.h"
#include "update/FormatWorker.h"

namespace {
constexpr int kMassStoragePlayer = 2;
constexpr int IDS_FORMAT_FAILED = 161;
constexpr int kProgressPauseMs = 500;
constexpr int kDonePauseMs = 200;
constexpr int kBarSteps = 10;
}  // namespace

// ---- Data-loss warning (113)

CFormatWarningPage::CFormatWarningPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FORMAT_WARNING, host) {
  OnCommand(IDC_NEXT, [this] { Show(IDD_FORMAT); });
  OnCommand(IDC_BACK, [this] {
    Ctx().operationKind = 0;
    Ctx().targetMode = 0;
    Show(Ctx().versionVerdict == 2 ? IDD_NEW_FIRMWARE : IDD_UP_TO_DATE);
  });
  OnCommand(IDC_CANCEL, [this] { OnCancelRequest(); });
}

void CFormatWarningPage::PreparePage() {
  SetStandardTexts(131, 132);
  body.row = 9;
  ShowDeviceSummary(*this, Ctx());
}

// ---- Formatting (107)

CFormatPage::CFormatPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FORMAT, host) {
  OnMessage(UM_FORMAT_PROGRESS, [this](std::uintptr_t, std::intptr_t) { OnProgress(); });
  OnMessage(UM_FORMAT_DONE, [this](std::uintptr_t wParam, std::intptr_t) { OnDone(wParam == 1); });
  if (CheckMediaManager(*host_.Platform().windows, host_.Ui())) {
    host_.CloseRequest();
    return;
  }
  FormatState().formatPage = this;
}

CFormatPage::~CFormatPage() {
  closing_ = true;
  CFormatPage* self = this;
  FormatState().formatPage.compare_exchange_strong(self, nullptr);
  if (worker_.joinable()) FormatState().stopRequested = true;
  JoinWorker();
  FormatState().stopRequested = false;
}

void CFormatPage::PreparePage() {
  SetStandardTexts(114, 115);
  note.Set(LoadString(171), kYellow, 10);
  ShowDeviceSummary(*this, Ctx());
  if (CheckMediaManager(*host_.Platform().windows, host_.Ui())) host_.CloseRequest();
}

int CFormatPage::StartWork() {
  JoinWorker();   // the worker of an earlier format in this run has posted its result
  FormatState().formatProgressCount = 0;
  FormatState().stopRequested = false;
  workerEnded_ = false;
  worker_ = std::thread([this] {
    FormatWorker(*this);
    workerEnded_ = true;
  });
  return 1;
}

void CFormatPage::JoinWorker() {
  if (!worker_.joinable()) return;
  // The worker may be waiting for this thread (progress, message boxes).
  while (!workerEnded_) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker_.join();
}

void CFormatPage::OnProgress() {
  if (closing_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int count = ++FormatState().formatProgressCount;
  // More notices than steps would run the bar past its end.
  if (CPercentBar* bar = Bar()) {
    bar->SetText(CPercentBar::FormatPercent(std::min(count, kBarSteps) * 10));
    bar->setValue(std::min(count, kBarSteps));
  }
  QThread::msleep(kProgressPauseMs);
  QApplication::restoreOverrideCursor();
}

void CFormatPage::OnDone(bool formatted) {
  if (closing_) return;
  if (formatted) {
    if (CPercentBar* bar = Bar()) {
      bar->SetText(CPercentBar::FormatPercent(100));
      bar->setValue(kBarSteps);
      bar->repaint();
    }
    QThread::msleep(kDonePauseMs);
    Show(IDD_INSTALL);
    return;
  }
  if (Ctx().deviceKind == kMassStoragePlayer) host_.ShowWarning(IDS_FORMAT_FAILED, "");
  Show(IDD_WELCOME);
}
