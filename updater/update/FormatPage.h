#pragma once
#include <atomic>
#include <thread>

#include "update/UpdatePages.h"

// The data-loss warning before a format (113).
class CFormatWarningPage : public CUpdatePage {
 public:
  explicit CFormatWarningPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// The format page (107): formats the player in FormatWorker and moves on to
// the installation (108), or back to Welcome when the format fails.
class CFormatPage : public CUpdatePage {
 public:
  explicit CFormatPage(CUpdaterHostDlg& host);
  ~CFormatPage() override;
  CFormatPage(const CFormatPage&) = delete;
  CFormatPage& operator=(const CFormatPage&) = delete;

  void PreparePage() override;
  int StartWork() override;
  CUpdaterHostDlg& Host() const { return host_; }

 private:
  void OnProgress();
  void OnDone(bool formatted);
  void JoinWorker();   // waits for the worker while serving its requests to this thread

  std::thread worker_;
  std::atomic<bool> workerEnded_{true};
  bool closing_ = false;   // the page is being destroyed: its messages change nothing
};
