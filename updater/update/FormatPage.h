#pragma once
#include "shell/WorkerThread.h"
#include "update/FormatWorker.h"
#include "update/UpdatePages.h"

// The data-loss warning before a format (113).
class CFormatWarningPage : public CUpdatePage {
 public:
  explicit CFormatWarningPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// The format page (107): formats the player in FormatWorker and moves on to
// the installation (108), or back to Welcome when the format fails.
class CFormatPage : public CUpdatePage, private IFormatSink {
 public:
  explicit CFormatPage(CUpdaterHostDlg& host);
  ~CFormatPage() override;
  CFormatPage(const CFormatPage&) = delete;
  CFormatPage& operator=(const CFormatPage&) = delete;

  void PreparePage() override;
  int StartWork() override;
  int ProgressCount() const { return progressCount_; }
  void SetProgressCount(int count) { progressCount_ = count; }

 private:
  // IFormatSink: queued to this page's thread, never waited for.
  void ResetBar() override;
  void Progress() override;
  void Done(bool formatted, int messageId) override;

  void OnProgress();
  void OnDone(bool formatted);

  int progressCount_ = 0;
  CWorkerThread worker_;   // last: joined before the rest of the page goes
};
