/*
 * Runs the launcher's self-update as a chain of steps: the host list (skipped when a local list
 * names a host), the update list, each needed file, then the installation. Each step starts a
 * transfer through the range client, and OnTransferEnded picks the next handler by state_, so
 * every fetch sets state_ before it starts. Steps that begin new work are posted on the loop
 * rather than called from inside the callback. Finish and Abort both end in a posted
 * view_.Finished(), and Abort cancels the client first.
 */
#include "DownloadManager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileDigest.h"
#include "HostList.h"
#include "LauncherRecord.h"
#include "UpdatePlan.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "platform/Platform.h"

namespace {

constexpr const char* kWorkFolderName = "cFWUpdate";

// Gives nullopt only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> ReadText(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

CDownloadManager::CDownloadManager(PlatformContext& platform, IEventLoop& loop, ILauncherView& view,
                                   ManagerSettings settings, SocketFactory sockets)
    : platform_(platform), loop_(loop), view_(view), settings_(std::move(settings)),
      client_(loop, *this, std::move(sockets)) {}

// An empty result means the system path has no place on the host, and the callers below treat it
// that way.
std::string CDownloadManager::Host(const std::string& systemPath) { return platform_.fileSystem->HostPath(systemPath); }
std::string CDownloadManager::Language() { return GetLanguageCode(*platform_.registry); }

void CDownloadManager::Start() {
  // Set before anything else, because every later server path and local path is built from them.
  osTag_ = GetOsTag(*platform_.os);
  workFolder_ = platform_.CacheFolder() + "\\" + kWorkFolderName;
  // A folder the user cannot write belongs to a system package, which brings
  // the new versions; checking would only fetch what cannot be installed.
  const std::string ownFolder = Host(settings_.ownFolder);
  if (::access(ownFolder.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "FwLauncher: %s is not writable, so the programs are not updated here\n", ownFolder.c_str());
    return Finish(UpdateState::kDone);
  }
  // A killed run's install is undone first; while that fails its backups stay and nothing new goes in.
  if (!UndoInterruptedInstall(platform_, workFolder_)) return Abort(kCannotReplace);
  PrepareWorkFolder();
  const auto local = ReadText(Host(settings_.ownFolder + "\\" + kHostListName));
  // The host list shipped in the launcher's own folder is tried first; a missing file, or no host
  // for this language, falls back to fetching the list from the default host.
  if (const auto host = local ? FindDockHost(*local, Language()) : std::nullopt) {
    host_ = *host;
    return FetchList();
  }
  FetchHostList();
}

// Emptied first: nothing a killed run left may pass for this run's download.
void CDownloadManager::PrepareWorkFolder() {
  std::error_code ec;
  const std::string host = Host(workFolder_);
  // An unmapped work folder is not removed, but creating its path is still attempted.
  if (!host.empty()) std::filesystem::remove_all(host, ec);
  CreateFolderPath(*platform_.fileSystem, workFolder_);
}

void CDownloadManager::FetchHostList() {
  state_ = UpdateState::kFetchingHostList;
  // The host list comes from the default host; host_ is replaced by the host it names in
  // HostListArrived.
  host_ = settings_.defaultHost;
  Fetch(kHostListServerPath, workFolder_ + "\\" + kHostListName);
}

void CDownloadManager::HostListArrived() {
  const auto text = ReadText(Host(workFolder_ + "\\" + kHostListName));
  const auto host = text ? FindDockHost(*text, Language()) : std::nullopt;
  // Both an unreadable list and a list with no host for the language end the run here.
  if (!host) return Abort(kNoHost);
  host_ = *host;
  FetchList();
}

void CDownloadManager::FetchList() {
  state_ = UpdateState::kFetchingList;
  const UpdateHost split = SplitHostValue(host_);
  // Both sources of host_ pass through this split, so host_ holds only the host name from here on.
  host_ = split.host, pathPrefix_ = split.pathPrefix;
  Fetch(ServerPath(pathPrefix_, osTag_, Language(), "", kUpdateListName), workFolder_ + "\\" + kUpdateListName);
}

void CDownloadManager::ListArrived() {
  // A missing update list reads as empty and yields no entries.
  std::vector<UpdateEntry> entries = ParseUpdateList(ReadText(Host(workFolder_ + "\\" + kUpdateListName)).value_or(""));
  const std::string registryList = Host(workFolder_ + "\\" + kRegistryListName);
  const auto registryText = ReadText(registryList);
  if (!registryText) std::ofstream(registryList, std::ios::binary);   // made empty, as the installation reads it again
  // Entries of the registry list follow those of the update list.
  for (UpdateEntry& e : ParseUpdateList(registryText.value_or(""))) entries.push_back(std::move(e));

  PlanInput input;
  input.resolveTarget = [this](const std::string& token, const std::string& name) {
    return ResolveTargetPath(token, name, settings_.ownFolder, *platform_.folders, *platform_.fileSystem);
  };
  input.inspect = [this](const std::string& target, bool digest) {
    FileFacts facts;
    const std::string host = Host(target);
    std::error_code ec;
    // When the target does not map or is not a regular file, version and md5 stay unset.
    facts.present = !host.empty() && std::filesystem::is_regular_file(host, ec);
    if (!facts.present) return facts;
    // A version that cannot be read gives the text of a default FileVersion.
    facts.version = platform_.fileVersion->Read(host).value_or(FileVersion{}).Text();
    // The MD5 reads the whole file, so it is only taken when the planner asks for it.
    if (digest) facts.md5 = FileMd5Hex(host);
    return facts;
  };
  input.installedVersion = GetInstalledVersion(*platform_.registry);
  UpdatePlan plan = PlanUpdate(std::move(entries), input);
  if (plan.mainVersion) {
    outcome_.newMainVersion = *plan.mainVersion;
    view_.MainVersion(outcome_.newMainVersion);
  }
  entries_ = std::move(plan.entries);
  state_ = UpdateState::kDownloading;
  // Posted, so the downloads begin after this transfer callback has returned.
  loop_.Post([this] { DownloadNext(); });
}

void CDownloadManager::DownloadNext() {
  // Checked once, on the first call: when no entry has needed == 1, the run ends without the
  // window ever being shown.
  if (!started_) {
    started_ = true;
    if (std::none_of(entries_.begin(), entries_.end(), [](const UpdateEntry& e) { return e.needed == 1; }))
      return Finish(UpdateState::kDone);
    view_.ShowWindow();
  }
  const auto next = NextDownload(entries_, currentIndex_);
  if (!next) {
    // Reset so the installation walks the entries from the start.
    currentIndex_ = 0;
    state_ = UpdateState::kInstalling;
    loop_.Post([this] { Install(); });
    return;
  }
  currentIndex_ = *next;
  UpdateEntry& entry = entries_[currentIndex_];
  state_ = UpdateState::kDownloading;
  view_.ProgressPos(0);
  view_.FileStarted(entry.name);
  const DownloadPlace place =
      PlaceOf(entry, pathPrefix_, osTag_, Language(), workFolder_, platform_.CacheFolder());
  // For zipped file entries the recorded downloadPath is the work folder plus the entry's name;
  // for all others it is the path the fetch writes to.
  entry.downloadPath = entry.zipped == 1 && entry.kind == kFileEntry ? workFolder_ + "\\" + entry.name : place.localPath;
  Fetch(place.serverPath, place.localPath);
}

void CDownloadManager::Fetch(const std::string& serverPath, const std::string& localPath) {
  const std::string host = Host(localPath);
  if (host.empty()) return Abort(kNetwork);   // no place for the file: the transfer cannot start
  client_.Start(host_, settings_.port, serverPath, host);
}

void CDownloadManager::OnRangeProgress(std::uint64_t received, std::uint64_t total) {
  // Fetching the host list and the update list does not move the progress bar.
  if (state_ != UpdateState::kDownloading) return;
  view_.ProgressRange(total);
  view_.ProgressPos(received);
}

void CDownloadManager::OnTransferEnded(bool complete) {
  // An incomplete transfer aborts the run in any state.
  if (!complete) return Abort(kNetwork);
  switch (state_) {
    case UpdateState::kFetchingHostList: return HostListArrived();
    case UpdateState::kFetchingList: return ListArrived();
    case UpdateState::kDownloading:
      // Moves past the finished entry, so NextDownload searches from the one after it.
      ++currentIndex_;
      loop_.Post([this] { DownloadNext(); });
      return;
    // A transfer that ends in any other state is ignored.
    default: return;
  }
}

void CDownloadManager::Install() {
  InstallJob job{platform_, entries_, outcome_, workFolder_, [this] { view_.LetMessageThrough(); }};
  const InstallEnd end = InstallEntries(job);
  reason_ = end.reason;
  // reason_ is taken from the installation even when it finished.
  Finish(end.done ? UpdateState::kDone : UpdateState::kFailed);
}

void CDownloadManager::Finish(UpdateState state) {
  state_ = state;
  // state_ is already set when the posted Finished reaches the view.
  loop_.Post([this] { view_.Finished(); });
}

void CDownloadManager::Abort(FailureReason reason) {
  // The client is cancelled before the state turns to kFailed.
  client_.Cancel();
  reason_ = reason;
  Finish(UpdateState::kFailed);
}
