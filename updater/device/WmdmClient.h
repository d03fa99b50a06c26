#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/WmdmNoticeSink.h"
#include "platform/MediaDevices.h"


// The updater's one way to MTP players: connects to the media device manager,
// finds the player among its devices, reports and formats its storage, makes
// folders and copies files onto it, and forwards arrival and removal notices
// to a window. One client per thread; each builds its own.
class CWmdmClient {
 public:
  CWmdmClient(IMediaDeviceManager& devices, int osKind);
  virtual ~CWmdmClient();
  CWmdmClient(const CWmdmClient&) = delete;
  CWmdmClient& operator=(const CWmdmClient&) = delete;

  void SetNoticeTarget(NoticePoster post) { noticeTarget_ = std::move(post); }
  bool Connect();
  bool RegisterNotices();
  void UnregisterNotices();   // also lets go of the device manager

  // 1 found (the player becomes the current device), 0 not found, -1 no device list.
  int FindPlayer(std::string& canonicalName, std::string& modelName, std::string& versionNumber,
                 std::string& firmwareVersionText, std::string& detailText, std::int32_t& dashFlag,
                 const std::vector<std::string>& supportedDevices);

  HResult GetStorageSizes(std::uint32_t& totalKb, std::uint32_t& freeKb);
  HResult FormatPlayer();
  // `path` is "\"-separated and relative to the root; mark 1 hides the final folder.
  HResult EnsureFolder(const std::string& path, std::int32_t mark);
  HResult SendFile(const std::string& sourcePath, const std::string& destination, std::int32_t overwrite,
                   std::int32_t firmware);

  std::shared_ptr<IMediaStorage> OpenRootStorage();
  std::shared_ptr<IMediaStorage> OpenFolderPath(const std::string& path);   // never creates
  std::shared_ptr<IMediaStorage> OpenOrCreateFolder(const std::shared_ptr<IMediaStorage>& parent,
                                                    const std::string& name);
  bool IsSupportedPlayer(const std::string& canonicalName, const std::vector<std::string>& supportedDevices) const;

 private:
  std::shared_ptr<IMediaStorageGlobals> RootGlobals();
  HResult SendPlainFile(const std::shared_ptr<IMediaStorage>& folder, const std::string& sourcePath,
                        const std::string& name, bool overwrite);
  HResult SendFirmwareObject(const std::shared_ptr<IMediaStorage>& folder, const std::string& sourcePath,
                             const std::string& name);
  bool Listed(const std::string& canonicalName);

  IMediaDeviceManager& devices_;
  const int osKind_;
  bool deviceManager_ = false;   // Connect succeeded and the manager was not let go
  std::shared_ptr<IMediaDevice> currentDevice_;
  std::shared_ptr<CWmdmNoticeSink> noticeSink_;
  std::int32_t adviseCookie_ = -1;
  NoticePoster noticeTarget_;
};
