#pragma once
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "DownloadManager.h"
#include "HandOff.h"
#include "QtEventLoop.h"

class QProgressBar;

// The launcher's only window: the picture with three status lines, the file
// being downloaded and its progress. Hidden while the launcher only checks;
// the user cannot close it.
class CLauncherDlg : public QWidget, public ILauncherView, public IHandOffView {
 public:
  CLauncherDlg(PlatformContext& platform, ManagerSettings settings);
  ~CLauncherDlg() override;
  void Start();   // the update run, on this thread's event loop

  void ShowWindow() override;
  void FileStarted(const std::string& name) override;
  void ProgressRange(std::uint64_t total) override;
  void ProgressPos(std::uint64_t received) override;
  void MainVersion(const std::string& version) override;
  void Finished() override;
  void ConnectionHung() override;
  void LetMessageThrough() override;

  void Disappear() override;
  bool AskYesNo(const std::string& question) override;
  void ShowError(const std::string& text) override;
  void EndLauncher() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void LayOut();

  PlatformContext& platform_;
  CQtEventLoop loop_;
  std::unique_ptr<CDownloadManager> manager_;
  QPixmap picture_;
  QFont bold_, normal_;
  QRect downloadRect_, statusRect_, info1Rect_, info2Rect_;
  QProgressBar* progress_ = nullptr;
  std::uint64_t total_ = 0;
  QString fileName_, downloadLabel_, status_, info1_, info2_;
  bool ending_ = false;
};
