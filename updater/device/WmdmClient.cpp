/*
 * Wraps the media device manager for the updater. Connect must succeed before FindPlayer, which
 * picks the current device; the storage size, format, folder and send calls all work on that
 * device's first storage and fail without one. Notices go through a sink that copies the poster
 * set by SetNoticeTarget when RegisterNotices makes it, so the target is set first.
 * UnregisterNotices also drops the connection, after which FindPlayer returns -1 until Connect is
 * called again.
 */
#include "device/WmdmClient.h"

#include <algorithm>
#include <limits>

#include "device/MtpText.h"
#include "shell/OsKind.h"

namespace {

constexpr char kSeparator = '\\';

// The two halves form a byte count that is divided down to whole kilobytes and capped at the
// 32-bit maximum. For example, high 1 and low 0 is 4294967296 bytes, which gives 4194304.
std::uint32_t Kilobytes(const SizeHalves& size) {
  const std::uint64_t kb = ((static_cast<std::uint64_t>(size.high) << 32) | size.low) / 1024;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, std::numeric_limits<std::uint32_t>::max()));
}

// Calls `step` for each non-empty "\"-separated component until it returns false.
template <class Step>
bool ForEachComponent(const std::string& path, Step step) {
  // Repeated, leading and trailing separators give empty components, which are skipped. "\a\\b\"
  // yields "a" then "b", and an empty path yields none and returns true.
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = path.find(kSeparator, start);
    const std::string component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!component.empty() && !step(component)) return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

CWmdmClient::CWmdmClient(IMediaDeviceManager& devices, int osKind) : devices_(devices), osKind_(osKind) {}

CWmdmClient::~CWmdmClient() {
  // An advised sink would outlive the client and go on posting to its window.
  if (adviseCookie_ != -1) devices_.Unadvise(adviseCookie_);
}

bool CWmdmClient::Connect() {
  deviceManager_ = devices_.Connect();
  return deviceManager_;
}

// The new sink takes a copy of noticeTarget_ as it is now, so a later SetNoticeTarget does not
// reach it until this is called again.
bool CWmdmClient::RegisterNotices() {
  if (adviseCookie_ != -1) devices_.Unadvise(adviseCookie_);
  adviseCookie_ = -1;
  noticeSink_ = std::make_shared<CWmdmNoticeSink>(noticeTarget_);
  // A sink that cannot be advised is not reported: the caller only learns of a sink that was not made.
  if (deviceManager_)
    if (auto cookie = devices_.Advise(noticeSink_)) adviseCookie_ = *cookie;
  return true;
}

// Clearing deviceManager_ makes FindPlayer return -1 and keeps RegisterNotices from advising until
// Connect runs again.
void CWmdmClient::UnregisterNotices() {
  if (adviseCookie_ != -1) {
    devices_.Unadvise(adviseCookie_);
    adviseCookie_ = -1;
  }
  noticeSink_.reset();
  deviceManager_ = false;
}

// Devices are tried in list order and the first supported one with a readable firmware version
// wins. A supported device without one is kept for now but passed over, and modelName may already
// hold its model.
int CWmdmClient::FindPlayer(std::string& canonicalName, std::string& modelName, std::string& versionNumber,
                            std::string& firmwareVersionText, std::string& detailText, std::int32_t& dashFlag,
                            const std::vector<std::string>& supportedDevices) {
  currentDevice_.reset();
  if (!deviceManager_) return -1;
  auto devices = devices_.EnumerateDevices();
  if (!devices) return -1;
  for (const auto& device : *devices) {
    if (!device || !device->Name()) continue;
    const auto canonical = device->CanonicalName();
    // A device whose canonical name cannot be read ends the search: later devices are not tried
    // and the result is 0.
    if (!canonical) break;
    canonicalName = *canonical;
    if (!IsSupportedPlayer(canonicalName, supportedDevices)) continue;
    currentDevice_ = device;
    if (auto model = device->Property(kPropDeviceModelName)) modelName = *model;
    const auto firmware = device->Property(kPropDeviceFirmwareVersion);
    if (!firmware) continue;
    firmwareVersionText = *firmware;
    VersionTextParts parts = SplitVersionText(*firmware);
    versionNumber = std::move(parts.versionNumber);
    detailText = std::move(parts.detailText);
    dashFlag = parts.dashFlag;
    return 1;
  }
  // Nothing of a device passed over may stay behind: recognition would take
  // a listed name for a player, and a later format would erase a skipped one.
  currentDevice_.reset();
  canonicalName.clear();
  return 0;
}

std::shared_ptr<IMediaStorageGlobals> CWmdmClient::RootGlobals() {
  auto root = OpenRootStorage();
  return root ? root->Globals() : nullptr;
}

HResult CWmdmClient::GetStorageSizes(std::uint32_t& totalKb, std::uint32_t& freeKb) {
  auto globals = RootGlobals();
  if (!globals) return mdm::E_FAIL;
  const auto total = globals->TotalSize();
  if (!total) return mdm::E_FAIL;
  totalKb = Kilobytes(*total);
  const auto free = globals->TotalFree();
  if (!free) return mdm::E_FAIL;
  freeKb = Kilobytes(*free);
  return mdm::S_OK;
}

HResult CWmdmClient::FormatPlayer() {
  auto globals = RootGlobals();
  return globals ? globals->Initialize(kStorageInitBlocking) : mdm::E_FAIL;
}

// Each component is opened, or created if missing, below the one before. A failure partway leaves
// the folders already made in place, and an empty path changes nothing and still succeeds.
HResult CWmdmClient::EnsureFolder(const std::string& path, std::int32_t mark) {
  auto folder = OpenRootStorage();
  if (!folder) return mdm::E_FAIL;
  bool below = false;
  const bool made = ForEachComponent(path, [&](const std::string& name) {
    folder = OpenOrCreateFolder(folder, name);
    below = true;
    return folder != nullptr;
  });
  if (!made) return mdm::E_FAIL;
  // Only a folder of the path is hidden, never the root.
  if (mark == 1 && below) folder->SetAttributes(kStorageAttrHidden);
  return mdm::S_OK;
}

HResult CWmdmClient::SendFile(const std::string& sourcePath, const std::string& destination, std::int32_t overwrite,
                              std::int32_t firmware) {
  // On any OS kind other than WinXP, nothing is sent and success is returned.
  if (osKind_ != WinXP) return mdm::S_OK;
  // "\Firmware\fw.bin" splits into folder "\Firmware" and name "fw.bin". Both "fw.bin" and
  // "\fw.bin" have an empty folder part and go to the root.
  const auto slash = destination.rfind(kSeparator);
  const std::string folderPath = slash == std::string::npos ? std::string() : destination.substr(0, slash);
  const std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
  std::shared_ptr<IMediaStorage> folder;
  if (!folderPath.empty()) {
    if (EnsureFolder(folderPath, 0) < 0) return mdm::E_FAIL;
    folder = OpenFolderPath(folderPath);
  } else {
    folder = OpenRootStorage();
  }
  if (firmware != 1) return SendPlainFile(folder, sourcePath, name, overwrite == 1);
  return SendFirmwareObject(folder, sourcePath, name);
}

HResult CWmdmClient::SendPlainFile(const std::shared_ptr<IMediaStorage>& folder, const std::string& sourcePath,
                                   const std::string& name, bool overwrite) {
  if (!folder) return mdm::E_FAIL;
  return folder->InsertFile(sourcePath, name, overwrite) < 0 ? mdm::E_FAIL : mdm::S_OK;
}

HResult CWmdmClient::SendFirmwareObject(const std::shared_ptr<IMediaStorage>& folder, const std::string& sourcePath,
                                        const std::string& name) {
  if (!folder) return mdm::E_FAIL;
  // The name is read before the insert, while the device can still answer, and it is compared
  // afterwards against a fresh device list. With no current device the name is absent and a failed
  // insert stays a failure.
  const auto player = currentDevice_ ? currentDevice_->CanonicalName() : std::nullopt;
  if (folder->InsertObject(sourcePath, name, MediaMetadata{{kMetaFormatCode, kFormatCodeFirmware}}) >= 0)
    return mdm::S_OK;
  // A player restarts into new firmware once it holds the object, and the answer is lost with it.
  return player && !Listed(*player) ? mdm::S_OK : mdm::E_FAIL;
}

bool CWmdmClient::Listed(const std::string& canonicalName) {
  const auto devices = devices_.EnumerateDevices();
  if (!devices) return true;   // no telling: take it as still there
  for (const auto& device : *devices)
    if (device && device->CanonicalName() == canonicalName) return true;
  return false;
}

std::shared_ptr<IMediaStorage> CWmdmClient::OpenRootStorage() {
  return currentDevice_ ? currentDevice_->FirstStorage() : nullptr;
}

std::shared_ptr<IMediaStorage> CWmdmClient::OpenFolderPath(const std::string& path) {
  auto storage = OpenRootStorage();
  // One leading and one trailing separator are trimmed. Any missing component gives null rather
  // than a partial folder.
  if (!storage || path.empty() || path == "\\") return storage;
  std::string inner = path;
  if (inner.front() == kSeparator) inner.erase(0, 1);
  if (!inner.empty() && inner.back() == kSeparator) inner.pop_back();
  // Empty components are passed over, as EnsureFolder does, so that what it made can be opened.
  const bool found = ForEachComponent(inner, [&](const std::string& name) {
    storage = storage->ChildByName(name);
    return storage != nullptr;
  });
  return found ? storage : nullptr;
}

std::shared_ptr<IMediaStorage> CWmdmClient::OpenOrCreateFolder(const std::shared_ptr<IMediaStorage>& parent,
                                                               const std::string& name) {
  if (!parent) return nullptr;
  if (auto child = parent->ChildByName(name)) {
    const auto attributes = child->Attributes();
    // An existing child that is not a folder, or whose attributes cannot be read, gives null
    // rather than a new folder of the same name.
    return attributes && (*attributes & kStorageAttrFolder) ? child : nullptr;
  }
  return parent->InsertFolder(name);
}

bool CWmdmClient::IsSupportedPlayer(const std::string& canonicalName,
                                    const std::vector<std::string>& supportedDevices) const {
  return ListsPlayer(canonicalName, supportedDevices);
}
