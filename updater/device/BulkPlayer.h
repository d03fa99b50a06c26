#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "device/BulkProtocol.h"
#include "platform/DeviceIo.h"

// The pipes of the players' USB driver, behind the interface path.
inline constexpr const char* kBulkAnswerPipe = "\\PIPE00";
inline constexpr const char* kBulkPacketPipe = "\\PIPE01";

// A legacy player reached directly through the two bulk pipes of its USB
// driver: the handles, opened by the presence test and kept from then on, and
// the upload of a firmware file. The updater owns one.
class CBulkPlayer {
 public:
  // (file size, bytes sent so far, caller's value), on the upload thread; the result is not used.
  using ProgressCallback = std::function<int(std::uint32_t fileSize, std::uint32_t sent, void* context)>;

  explicit CBulkPlayer(IDeviceIo& io);
  CBulkPlayer(const CBulkPlayer&) = delete;
  CBulkPlayer& operator=(const CBulkPlayer&) = delete;

  // 1 when a player's device opens and at least one of its three handles opened.
  int IsBulkPlayerPresent();
  // Handles opened, 0 to 3: the device itself, "PIPE00", "PIPE01"; earlier ones are closed first.
  int OpenBulkPipes();
  // 1 with the text in the buffer (cleared to its size first, always terminated); 0 for a null buffer.
  int GetBulkPlayerName(char* buffer, std::size_t size);
  int GetBulkPlayerVersion(char* buffer, std::size_t size);   // "v1.05": callers strip the "v"
  int GetBulkPlayerVariant();                                  // 0..255
  // Uploads on a thread of its own and waits for it; 1 when the upload reached
  // its end packet. 0 at once for an empty path or while another upload runs.
  int UploadToBulkPlayer(const std::string& path, ProgressCallback progress, void* context);

 private:
  std::string FindInterfacePath();
  std::unique_ptr<IDeviceHandle> OpenOnInterface(const std::string& pipe);
  int OpenHandles();
  std::string QueryText(BulkCommand command);
  int CopyText(BulkCommand command, char* buffer, std::size_t size);
  bool BeginUpload();
  void EndUpload();
  void RunUpload();

  IDeviceIo& io_;
  // Guards the handles and `uploading_` between callers. The upload thread
  // never takes it: while `uploading_` is set, the handles are its alone.
  std::mutex lock_;
  std::unique_ptr<IDeviceHandle> device_;
  std::unique_ptr<IDeviceHandle> answerPipe_;   // PIPE00
  std::unique_ptr<IDeviceHandle> packetPipe_;   // PIPE01
  bool uploading_ = false;

  std::string uploadPath_;
  ProgressCallback progress_;
  void* progressContext_ = nullptr;
  int result_ = 0;
};
