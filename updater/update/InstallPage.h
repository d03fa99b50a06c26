#pragma once
#include <string>
#include <vector>

#include "shell/WorkerThread.h"
#include "update/InstallWorker.h"
#include "update/UpdatePages.h"

class CBulkPlayer;

// The installation page (108): runs the install worker, or the direct upload
// to a bulk-pipe player, and shows 111 or 112 by the result.
class CInstallPage : public CUpdatePage, private IInstallSink {
 public:
  // `bulk` and `legacyDirectMode` come from the program; null when it has none.
  CInstallPage(CUpdaterHostDlg& host, CBulkPlayer* bulk = nullptr, const int* legacyDirectMode = nullptr);
  ~CInstallPage() override;
  void PreparePage() override;
  int StartWork() override;

 protected:
  void timerEvent(QTimerEvent* e) override;

 private:
  // IInstallSink: queued to this page's thread, never waited for.
  void ResetBar(int maximum) override;
  void SetBar(int position, const std::string& text) override;
  void Warn(int stringId) override;
  void Finish(int success, int warningId) override;
  void StartLegacyUploads(std::vector<std::string> sources) override;
  void Pause(int milliseconds) override;

  void OnInstallDone(int success);
  void BeginNextLegacyUpload();
  void OnStatusTick();

  CBulkPlayer* bulk_;
  const int* legacyDirectMode_;
  std::vector<std::string> legacySources_;
  std::size_t legacyNext_ = 0;
  int statusTimer_ = 0;
  CWorkerGroup workers_;   // last: joined before the rest of the page goes
};
