#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The media device manager: MTP devices, their properties and storage, and
// their arrival and removal notices. Texts are UTF-8 throughout; the platform
// whose service this stands for uses wide texts at this boundary, and a
// backend for it converts there.

// HRESULT-like results: negative is failure.
using HResult = std::int32_t;
namespace mdm {
inline constexpr HResult S_OK = 0;
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
}  // namespace mdm

inline constexpr const char* kPropDeviceModelName = "WMDM/DeviceModelName";
inline constexpr const char* kPropDeviceFirmwareVersion = "WMDM/DeviceFirmwareVersion";
inline constexpr const char* kMetaFormatCode = "WMDM/FormatCode";
inline constexpr std::uint32_t kFormatCodeFirmware = 0xB802;

// Storage attribute bits. The kind bit (folder) is the storage's own; only
// the others can be set.
inline constexpr std::uint32_t kStorageAttrFolder = 0x8;
inline constexpr std::uint32_t kStorageAttrHidden = 0x2000;

inline constexpr std::uint32_t kStorageInitBlocking = 1;

// Notice types a sink receives.
enum MediaNotice : std::uint32_t {
  kNoticeDeviceArrival = 0,
  kNoticeDeviceRemoval = 1,
  kNoticeMediaArrival = 2,
  kNoticeMediaRemoval = 3,
};

using MediaMetadata = std::map<std::string, std::uint32_t>;

// A byte count as the platform hands it out: two 32-bit halves.
struct SizeHalves {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

// Size, free space and initialisation (format) of the storage medium.
class IMediaStorageGlobals {
 public:
  virtual ~IMediaStorageGlobals() = default;
  virtual std::optional<SizeHalves> TotalSize() = 0;
  virtual std::optional<SizeHalves> TotalFree() = 0;
  virtual HResult Initialize(std::uint32_t mode) = 0;   // erases the whole medium
};

// A storage: the root of a medium, a folder or a file on it.
class IMediaStorage {
 public:
  virtual ~IMediaStorage() = default;
  virtual std::shared_ptr<IMediaStorageGlobals> Globals() = 0;   // null when missing
  virtual std::shared_ptr<IMediaStorage> ChildByName(const std::string& name) = 0;   // null: no such child
  virtual std::optional<std::uint32_t> Attributes() = 0;
  virtual HResult SetAttributes(std::uint32_t attributes) = 0;
  // New child folder; null when it cannot be made (a child of that name exists, the name is not a plain name).
  virtual std::shared_ptr<IMediaStorage> InsertFolder(const std::string& name) = 0;
  // Copies a host file in as `name`; without `overwrite` an existing child is left alone and the call fails.
  virtual HResult InsertFile(const std::string& sourcePath, const std::string& name, bool overwrite) = 0;
  // Copies a host file in as an object described by `metadata` (kMetaFormatCode picks its format).
  virtual HResult InsertObject(const std::string& sourcePath, const std::string& name,
                               const MediaMetadata& metadata) = 0;
};

class IMediaDevice {
 public:
  virtual ~IMediaDevice() = default;
  virtual std::optional<std::string> Name() = 0;
  // The plug-and-play name, "\\?\usb#vid_XXXX&pid_YYYY#SERIAL" for a USB device.
  virtual std::optional<std::string> CanonicalName() = 0;
  virtual std::optional<std::string> Property(const std::string& name) = 0;   // kPropDevice...
  virtual std::shared_ptr<IMediaStorage> FirstStorage() = 0;   // null: no storage
};

class IMediaNoticeSink {
 public:
  virtual ~IMediaNoticeSink() = default;
  virtual HResult WMDMMessage(std::uint32_t messageType, const std::string& deviceName) = 0;
};

class IMediaDeviceManager {
 public:
  virtual ~IMediaDeviceManager() = default;
  // Whether the service can be used. (The Windows service must first be
  // authenticated with the application's certificate and key block: those
  // are settings of a Windows backend; here there is nothing to authenticate.)
  virtual bool Connect() = 0;
  // The present devices; empty when none, no value when the list cannot be had.
  virtual std::optional<std::vector<std::shared_ptr<IMediaDevice>>> EnumerateDevices() = 0;
  // Notices go to every advised sink, on a thread of the backend's choosing.
  virtual std::optional<std::int32_t> Advise(std::shared_ptr<IMediaNoticeSink> sink) = 0;   // the cookie
  virtual bool Unadvise(std::int32_t cookie) = 0;
};

struct SimWorld;
class CSimDeviceBoard;

// libmtp over the host's USB bus; notices from udev.
std::unique_ptr<IMediaDeviceManager> CreateLibmtpDevices();
// The world's "mtpPlayers" on host folders.
std::unique_ptr<IMediaDeviceManager> CreateSimMediaDevices(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
// What a simulated player records beside its files (hidden marks, objects and their metadata), inside its storage folder.
inline constexpr const char* kSimMtpJournal = ".mtp-journal.json";
