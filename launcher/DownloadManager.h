#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "HandOff.h"
#include "Installer.h"
#include "RangeClient.h"
#include "UpdateList.h"

struct PlatformContext;

// The launcher window as the update manager tells it what happens.
class ILauncherView {
 public:
  virtual ~ILauncherView() = default;
  virtual void ShowWindow() = 0;                              // the first download begins
  virtual void FileStarted(const std::string& name) = 0;
  virtual void ProgressRange(std::uint64_t total) = 0;
  virtual void ProgressPos(std::uint64_t received) = 0;
  virtual void MainVersion(const std::string& version) = 0;   // the updater's listed version
  virtual void Finished() = 0;                                // the run ended: the hand-off
  virtual void LetMessageThrough() {}                         // between install steps
  // A connection attempt hung; on the watchdog's thread: start the updater, end the process.
  virtual void ConnectionHung() = 0;
};

enum class UpdateState { kIdle = 0, kFetchingHostList = 1, kFetchingList = 2, kDownloading = 3,
                         kInstalling = 4, kDone = 5, kFailed = 6 };

struct ManagerSettings {
  std::string ownFolder;     // the launcher's folder, system form, no trailing "\"
  std::string defaultHost;   // the maker's update host
  int port = 80;
};

// The self-update run: the host, the update list, each needed file one
// after the other, then the installation step; every step posted on the loop.
class CDownloadManager : public IRangeClientOwner {
 public:
  CDownloadManager(PlatformContext& platform, IEventLoop& loop, ILauncherView& view, ManagerSettings settings,
                   SocketFactory sockets = CreateStreamSocket);
  void Start();

  UpdateState State() const { return state_; }
  int Reason() const { return reason_; }
  const std::vector<UpdateEntry>& Entries() const { return entries_; }
  const std::string& WorkFolder() const { return workFolder_; }
  const std::string& Host() const { return host_; }
  FinishedRun HandOffFacts() { return {outcome_, entries_, settings_.ownFolder, workFolder_}; }
  void CloseConnection() { client_.Cancel(); }

  void OnRangeProgress(std::uint64_t received, std::uint64_t total) override;
  void OnTransferEnded(bool complete) override;
  void OnConnectionHung() override { view_.ConnectionHung(); }

 private:
  void PrepareWorkFolder();
  void FetchHostList();
  void HostListArrived();
  void FetchList();
  void ListArrived();
  void DownloadNext();
  void Install();
  void Fetch(const std::string& serverPath, const std::string& localPath);
  void Finish(UpdateState state);
  void Abort(FailureReason reason);
  std::string Host(const std::string& systemPath);
  std::string Language();

  PlatformContext& platform_;
  IEventLoop& loop_;
  ILauncherView& view_;
  ManagerSettings settings_;
  CRangeClient client_;
  UpdateState state_ = UpdateState::kIdle;
  int reason_ = kNoFailure;
  bool started_ = false;
  RunOutcome outcome_;
  std::vector<UpdateEntry> entries_;
  std::size_t currentIndex_ = 0;
  std::string workFolder_, host_, pathPrefix_, osTag_;
};
