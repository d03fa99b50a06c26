/*
 * Reaches a bulk-pipe player through its USB interface path, keeping three handles (the device,
 * PIPE00 for answers, PIPE01 for packets) and serialising callers with lock_. The presence test
 * and OpenBulkPipes reopen the handles; the text and variant queries wrap them in a CPipeTransport
 * for the protocol functions. An upload claims uploading_, stores its path, callback and context
 * in members and runs SendBulkFile on a thread joined at once; while the flag is set, the other
 * calls leave the handles alone.
 */
#include "device/BulkPlayer.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>

namespace {

// The pipes as the protocol's transport; a missing handle makes its half of an exchange fail.
class CPipeTransport : public IBulkTransport {
 public:
  CPipeTransport(IDeviceHandle* answerPipe, IDeviceHandle* packetPipe)
      : answerPipe_(answerPipe), packetPipe_(packetPipe) {}

  bool SendPacket(const BulkPacket& packet) override {
    std::size_t done = 0;
    // A short write fails the packet just as a failed write does; the read below is held to the
    // same whole-packet rule.
    return packetPipe_ != nullptr && packetPipe_->Write(packet.data(), packet.size(), done) && done == packet.size();
  }

  bool ReceivePacket(BulkPacket& answer) override {
    std::size_t done = 0;
    return answerPipe_ != nullptr && answerPipe_->Read(answer.data(), answer.size(), done) && done == answer.size();
  }

 private:
  IDeviceHandle* answerPipe_;
  IDeviceHandle* packetPipe_;
};

// Frees the upload slot however UploadToBulkPlayer leaves.
template <typename F>
class CScopeExit {
 public:
  explicit CScopeExit(F f) : f_(std::move(f)) {}
  ~CScopeExit() { f_(); }
  CScopeExit(const CScopeExit&) = delete;
  CScopeExit& operator=(const CScopeExit&) = delete;

 private:
  F f_;
};

}  // namespace

CBulkPlayer::CBulkPlayer(IDeviceIo& io) : io_(io) {}

std::string CBulkPlayer::FindInterfacePath() {
  // Interfaces are listed anew on each call and the first path that opens is returned; OpenHandles
  // repeats this search once per handle.
  for (const std::string& path : io_.ListInterfaces(kBulkPlayerInterfaceClass))
    if (io_.Open(path) != nullptr) return path;   // the probe handle closes here
  return {};
}

std::unique_ptr<IDeviceHandle> CBulkPlayer::OpenOnInterface(const std::string& pipe) {
  const std::string path = FindInterfacePath();
  return path.empty() ? nullptr : io_.Open(path + pipe);
}

int CBulkPlayer::OpenHandles() {
  // Closed before the new opens: a device may take one opener only.
  device_.reset();
  answerPipe_.reset();
  packetPipe_.reset();
  device_ = OpenOnInterface("");
  answerPipe_ = OpenOnInterface(kBulkAnswerPipe);
  packetPipe_ = OpenOnInterface(kBulkPacketPipe);
  return (device_ != nullptr) + (answerPipe_ != nullptr) + (packetPipe_ != nullptr);
}

int CBulkPlayer::IsBulkPlayerPresent() {
  std::lock_guard lock(lock_);
  if (uploading_) return 1;   // the running upload holds the player
  if (FindInterfacePath().empty()) return 0;
  // With no interface found, the earlier handles are left as they were; otherwise presence needs
  // only one of the three to open.
  return OpenHandles() > 0 ? 1 : 0;
}

int CBulkPlayer::OpenBulkPipes() {
  std::lock_guard lock(lock_);
  return uploading_ ? 0 : OpenHandles();
}

std::string CBulkPlayer::QueryText(BulkCommand command) {
  std::lock_guard lock(lock_);
  if (uploading_) return {};
  CPipeTransport pipes(answerPipe_.get(), packetPipe_.get());
  return QueryBulkText(pipes, command);
}

int CBulkPlayer::CopyText(BulkCommand command, char* buffer, std::size_t size) {
  if (buffer == nullptr) return 0;
  std::memset(buffer, 0, size);
  const std::string text = QueryText(command);
  // The player's text may be longer than the caller's buffer: cut it, keep the terminator.
  if (size > 0) std::memcpy(buffer, text.data(), std::min(text.size(), size - 1));
  return 1;
}

int CBulkPlayer::GetBulkPlayerName(char* buffer, std::size_t size) {
  return CopyText(BulkCommand::Name, buffer, size);
}

int CBulkPlayer::GetBulkPlayerVersion(char* buffer, std::size_t size) {
  return CopyText(BulkCommand::Version, buffer, size);
}

int CBulkPlayer::GetBulkPlayerVariant() {
  std::lock_guard lock(lock_);
  if (uploading_) return 0;
  CPipeTransport pipes(answerPipe_.get(), packetPipe_.get());
  return QueryBulkVariant(pipes);
}

bool CBulkPlayer::BeginUpload() {
  std::lock_guard lock(lock_);
  if (uploading_) return false;
  uploading_ = true;
  return true;
}

void CBulkPlayer::EndUpload() {
  std::lock_guard lock(lock_);
  uploading_ = false;
  progress_ = nullptr;
  progressContext_ = nullptr;
}

void CBulkPlayer::RunUpload() {
  // Runs on the upload thread without lock_; the lambda passes each confirmed piece to the stored
  // callback with the caller's context and drops its int result.
  CPipeTransport pipes(answerPipe_.get(), packetPipe_.get());
  const auto progress = [this](std::uint32_t fileSize, std::uint32_t sent) {
    if (progress_) progress_(fileSize, sent, progressContext_);
  };
  const std::atomic<bool> never{false};   // an upload runs to its end: a half-written image is worse
  result_ = SendBulkFile(pipes, uploadPath_, BulkMarkersFromSettings(), progress, never);
}

int CBulkPlayer::UploadToBulkPlayer(const std::string& path, ProgressCallback progress, void* context) {
  if (path.empty() || !BeginUpload()) return 0;
  // Declared before the members are filled, so every return, including the one after a thread
  // fails to start, clears the flag and the stored callback.
  const CScopeExit endUpload([this] { EndUpload(); });
  uploadPath_ = path;
  progress_ = std::move(progress);
  progressContext_ = context;
  result_ = 0;

  // The packaged task keeps whatever RunUpload throws in the future; joining right away makes the
  // call synchronous, and a thread that cannot be created throws system_error before anything is
  // sent.
  std::packaged_task<void()> task([this] { RunUpload(); });
  std::future<void> done = task.get_future();
  try {
    std::thread(std::move(task)).join();
  } catch (const std::system_error&) {
    return 0;
  }
  done.get();   // what the progress callback threw belongs to the caller
  return result_;
}
