// The media device manager on libmtp. Enumeration and names come from the bus
// and sysfs without opening a device, so a phone that is not the player is
// never claimed; a device is opened for its properties and storage only.
// Without a USB device (as on the build machines) enumeration gives nothing;
// opening, storage, format and transfers need a real player.
#include <cstdlib>
#include <map>

#include "common/MediaNoticeHub.h"
#include "devices/DevicesModule.h"
#include "devices/Libmtp.h"
#include "platform/UniqueHandle.h"

namespace {

// LIBMTP_Init runs once per process, whichever of Connect or EnumerateDevices reaches it first and
// from whatever thread.
void InitLibmtp() {
  static std::once_flag once;
  std::call_once(once, [] { LIBMTP_Init(); });
}

// Open devices by bus position, alive while any client holds one of their objects.
class CMtpSessions {
 public:
  std::shared_ptr<CMtpSession> Open(const MtpRawDevice& raw) {
    std::lock_guard lock(mutex_);
    // The key packs the bus above the device number: bus 3, devnum 5 gives 0x305. Every
    // CLibmtpDevice at that position asks for the same key, so all of them share one open device.
    // operator[] adds an empty slot for a new key, and a failed open leaves that slot empty.
    auto& slot = sessions_[(raw.bus << 8) | raw.devnum];
    // A slot whose session has ended gives null here, so the device is opened again.
    if (auto open = slot.lock()) return open;
    auto session = std::make_shared<CMtpSession>(raw);
    // A failed open is not stored, so the next call tries again.
    if (!session->Opened()) return nullptr;
    slot = session;
    return session;
  }

 private:
  std::mutex mutex_;
  // Weak pointers keep the map from holding devices open. A device is released once the last
  // storage, globals or property call drops its session.
  std::map<std::uint64_t, std::weak_ptr<CMtpSession>> sessions_;
};

// Takes a malloc'd string and frees it with std::free after copying it. A null pointer gives
// nullopt.
std::optional<std::string> TakeText(char* text) {
  const UniqueHandle<char, std::free> owned(text);
  return owned ? std::optional<std::string>(owned.get()) : std::nullopt;
}

class CLibmtpDevice : public IMediaDevice {
 public:
  CLibmtpDevice(MtpRawDevice raw, std::shared_ptr<CMtpSessions> sessions)
      : raw_(std::move(raw)), sessions_(std::move(sessions)) {}

  // libmtp's name for the model of device; unknown devices still have ids.
  std::optional<std::string> Name() override {
    // Vendor and product are joined with one space: vendor "V" and product "P" give "V P", and an
    // empty vendor gives "P". When both are empty the canonical name is used.
    std::string name = raw_.vendor;
    if (!raw_.product.empty()) name += (name.empty() ? "" : " ") + raw_.product;
    return name.empty() ? CanonicalUsbName(raw_.vendorId, raw_.productId, raw_.serial) : name;
  }

  // Built from the bus ids and the udev serial, so the device is never opened for it.
  std::optional<std::string> CanonicalName() override {
    return CanonicalUsbName(raw_.vendorId, raw_.productId, raw_.serial);
  }

  std::optional<std::string> Property(const std::string& name) override {
    // Only these two names have a reader. Any other name returns nullopt without opening the
    // device.
    char* (*read)(LIBMTP_mtpdevice_t*) = name == kPropDeviceModelName       ? LIBMTP_Get_Modelname
                                         : name == kPropDeviceFirmwareVersion ? LIBMTP_Get_Deviceversion
                                                                              : nullptr;
    auto session = read ? sessions_->Open(raw_) : nullptr;
    if (!session) return std::nullopt;
    // The string libmtp returns is copied and then freed inside the session call.
    return session->With([&](LIBMTP_mtpdevice_t* device) { return TakeText(read(device)); });
  }

  std::shared_ptr<IMediaStorage> FirstStorage() override {
    auto session = sessions_->Open(raw_);
    if (!session) return nullptr;
    const auto storageId = session->With([](LIBMTP_mtpdevice_t* device) -> std::optional<std::uint32_t> {
      // LIBMTP_Get_Storage reloads device->storage. The head of the unsorted list is taken, and a
      // failure or an empty list gives no storage.
      if (LIBMTP_Get_Storage(device, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0 || !device->storage) return std::nullopt;
      return device->storage->id;
    });
    // The root holds the session, which keeps the device open while the storage is in use.
    return storageId ? OpenLibmtpRoot(session, *storageId) : nullptr;
  }

 private:
  MtpRawDevice raw_;
  std::shared_ptr<CMtpSessions> sessions_;
};

// Copies libmtp's bus entry into owned strings, turning a null vendor or product into "". The
// serial is looked up in udev by bus and devnum, not read from the device.
MtpRawDevice FromBus(const LIBMTP_raw_device_t& raw) {
  MtpRawDevice device;
  device.bus = raw.bus_location;
  device.devnum = raw.devnum;
  device.vendorId = raw.device_entry.vendor_id;
  device.productId = raw.device_entry.product_id;
  device.flags = raw.device_entry.device_flags;
  device.vendor = raw.device_entry.vendor ? raw.device_entry.vendor : "";
  device.product = raw.device_entry.product ? raw.device_entry.product : "";
  device.serial = UsbSerial(device.bus, device.devnum);
  return device;
}

class CLibmtpDevices : public IMediaDeviceManager {
 public:
  CLibmtpDevices() = default;
  CLibmtpDevices(const CLibmtpDevices&) = delete;
  CLibmtpDevices& operator=(const CLibmtpDevices&) = delete;

  bool Connect() override {
    InitLibmtp();
    return true;
  }

  std::optional<std::vector<std::shared_ptr<IMediaDevice>>> EnumerateDevices() override {
    InitLibmtp();
    // Serializes libmtp's bus scans when callers enumerate at the same time.
    std::lock_guard lock(detectMutex_);
    LIBMTP_raw_device_t* found = nullptr;
    int count = 0;
    const LIBMTP_error_number_t error = LIBMTP_Detect_Raw_Devices(&found, &count);
    // The array from libmtp is freed on every return below, error paths included.
    const UniqueHandle<LIBMTP_raw_device_t, std::free> owned(found);
    std::vector<std::shared_ptr<IMediaDevice>> devices;
    // No attached device is an empty list, not a failure. Any other error gives nullopt.
    if (error == LIBMTP_ERROR_NO_DEVICE_ATTACHED) return devices;
    if (error != LIBMTP_ERROR_NONE) return std::nullopt;
    // Each device gets the shared session table, so listing again never opens a second session for
    // a device already in use.
    for (int i = 0; i < count; ++i) devices.push_back(std::make_shared<CLibmtpDevice>(FromBus(found[i]), sessions_));
    return devices;
  }

  std::optional<std::int32_t> Advise(std::shared_ptr<IMediaNoticeSink> sink) override {
    if (!sink) return std::nullopt;
    std::lock_guard lock(noticeMutex_);
    const std::int32_t cookie = hub_->Advise(std::move(sink));
    // The monitor starts with the first sink. Its handler holds its own reference to the hub, so
    // the delivery path does not depend on this object.
    if (!monitor_)
      monitor_ = std::make_unique<CUsbNoticeMonitor>(
          [hub = hub_](std::uint32_t type, const std::string& name) { hub->Deliver(type, name); });
    return cookie;
  }

  bool Unadvise(std::int32_t cookie) override {
    std::unique_ptr<CUsbNoticeMonitor> idle;
    bool known = false;
    {
      std::lock_guard lock(noticeMutex_);
      known = hub_->Unadvise(cookie);
      // When the last sink leaves, the monitor is moved out here, even when the cookie was
      // unknown. A later Advise starts a new one.
      if (hub_->Empty()) idle = std::move(monitor_);
    }
    return known;   // `idle` stops its thread here, outside the lock
  }

 private:
  std::mutex detectMutex_;
  std::shared_ptr<CMtpSessions> sessions_ = std::make_shared<CMtpSessions>();
  std::mutex noticeMutex_;
  std::shared_ptr<CMediaNoticeHub> hub_ = std::make_shared<CMediaNoticeHub>();
  std::unique_ptr<CUsbNoticeMonitor> monitor_;   // last: its thread stops before the rest goes
};

}  // namespace

// The session keeps its own copies of the vendor and product names, and the entry's name pointers
// point into them. The device is opened at its bus position.
CMtpSession::CMtpSession(const MtpRawDevice& raw) : vendor_(raw.vendor), product_(raw.product) {
  LIBMTP_raw_device_t entry{};
  entry.device_entry.vendor = vendor_.data();
  entry.device_entry.product = product_.data();
  entry.device_entry.vendor_id = raw.vendorId;
  entry.device_entry.product_id = raw.productId;
  entry.device_entry.device_flags = raw.flags;
  entry.bus_location = raw.bus;
  entry.devnum = raw.devnum;
  // device_ stays null when the open fails.
  device_ = LIBMTP_Open_Raw_Device_Uncached(&entry);
}

// Only a device that was actually opened is released.
CMtpSession::~CMtpSession() {
  if (device_) LIBMTP_Release_Device(device_);
}

std::unique_ptr<IMediaDeviceManager> NewLibmtpDevices() { return std::make_unique<CLibmtpDevices>(); }
