#pragma once
#include <atomic>
#include <string>

#include "shell/WorkerThread.h"
#include "update/UpdatePages.h"

struct PackageOutcome;

// The value fields that the download page and the pages after it show.
struct DeviceSummary {
  std::string device;    // 1011
  std::string current;   // 1009
  std::string next;      // 1010
};
// A version as the pages show it: the text before the first "-", in lower case.
std::string DisplayVersion(const std::string& version);
DeviceSummary SummaryTexts(const UpdateContext& ctx);
// The summary in a page's value fields; without `withNew` only 1011 and 1009.
void ShowDeviceSummary(CWizardPage& page, const UpdateContext& ctx, bool withNew = true);

// Download and extraction (106): runs the package worker and turns its
// UM_PACKAGE_DONE into the next page.
class CDownloadPage : public CUpdatePage {
 public:
  explicit CDownloadPage(CUpdaterHostDlg& host);
  void PreparePage() override;
  int StartWork() override;
  void OnCancelRequest() override;

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  class Reporter;
  void OnPackageDone(std::uintptr_t wParam, std::intptr_t lParam);
  void Finish(const PackageOutcome& outcome);

  const CWizardPage* startPage_ = nullptr;   // the page shown when the run started
  // The run whose transfer may go on; 0 once the page is left.
  std::atomic<int> shownRun_{0};
  int lastRun_ = 0;
  CWorkerThread* current_ = nullptr;   // the latest run's worker
  CWorkerGroup workers_;               // last: joined before the rest of the page goes
};
