// Device I/O on Linux: the bulk-pipe players through libusb. Their driver's
// interface class lists the USB devices whose vendor:product pair is in the
// setting CORVAN_BULK_USB_IDS; interface 0 is claimed, PIPE01 is its first
// bulk OUT endpoint and PIPE00 its first bulk IN endpoint. The maker's legacy
// driver does not exist here: its class lists nothing and "\\.\NAME" does not open.
#include <libusb.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

#include "devices/DevicesModule.h"
#include "platform/AsciiText.h"
#include "platform/DeviceIo.h"
#include "platform/PlayerUsbIds.h"

namespace {

constexpr const char* kBulkClass = kBulkPlayerInterfaceClass;
constexpr unsigned kTransferTimeoutMs = 5000;
constexpr int kPlayerInterface = 0;

// Reads `digits` characters of `text` from `at` in the given base; false when any is not a digit.
bool ReadNumber(const std::string& text, std::size_t& at, std::size_t digits, int base, unsigned long& value) {
  if (at + digits > text.size()) return false;
  const std::string part = text.substr(at, digits);
  if (part.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) return false;
  value = std::stoul(part, nullptr, base);
  at += digits;
  return true;
}

bool Expect(const std::string& text, std::size_t& at, const std::string& literal) {
  if (text.compare(at, literal.size(), literal) != 0) return false;
  at += literal.size();
  return true;
}

enum class Pipe { None, Answers, Packets };   // the device itself, PIPE00 (IN), PIPE01 (OUT)

// "\\?\usb#vid_vvvv&pid_pppp#BUS-ADDR#{class}" with an optional "\PIPE00" or "\PIPE01".
struct UsbPath {
  UsbId id;
  std::uint8_t bus = 0;
  std::uint8_t address = 0;
  Pipe pipe = Pipe::None;
};

std::string MakeUsbPath(UsbId id, std::uint8_t bus, std::uint8_t address) {
  char text[128];
  std::snprintf(text, sizeof text, "\\\\?\\usb#vid_%04x&pid_%04x#%u-%u#%s", id.vendor, id.product, bus, address,
                kBulkClass);
  return text;
}

// Up to three decimal digits, then `stop`.
bool ReadByte(const std::string& text, std::size_t& at, char stop, std::uint8_t& value) {
  const std::size_t end = text.find(stop, at);
  unsigned long n = 0;
  if (end == std::string::npos || end == at || end - at > 3 || !ReadNumber(text, at, end - at, 10, n) || n > 255)
    return false;
  value = static_cast<std::uint8_t>(n);
  ++at;
  return true;
}

std::optional<UsbPath> ParseUsbPath(const std::string& original) {
  const std::string path = Lower(original);
  const std::string classText = Lower(kBulkClass);
  UsbPath parsed;
  unsigned long vendor = 0, product = 0;
  std::size_t at = 0;
  if (!Expect(path, at, "\\\\?\\usb#vid_") || !ReadNumber(path, at, 4, 16, vendor) || !Expect(path, at, "&pid_") ||
      !ReadNumber(path, at, 4, 16, product) || !Expect(path, at, "#") || !ReadByte(path, at, '-', parsed.bus) ||
      !ReadByte(path, at, '#', parsed.address) || !Expect(path, at, classText))
    return std::nullopt;
  parsed.id = {static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product)};
  const std::string rest = path.substr(at);
  if (rest == "\\pipe00") parsed.pipe = Pipe::Answers;
  else if (rest == "\\pipe01") parsed.pipe = Pipe::Packets;
  else if (!rest.empty()) return std::nullopt;
  return parsed;
}

// libusb_init / libusb_exit; every open device keeps it alive.
class CUsbContext {
 public:
  CUsbContext() {
    if (libusb_init(&context_) != 0) context_ = nullptr;
  }
  ~CUsbContext() {
    if (context_ != nullptr) libusb_exit(context_);
  }
  CUsbContext(const CUsbContext&) = delete;
  CUsbContext& operator=(const CUsbContext&) = delete;
  libusb_context* Get() const { return context_; }

 private:
  libusb_context* context_ = nullptr;
};

// One listing of the bus; the devices' references are dropped with it.
class CUsbDeviceList {
 public:
  explicit CUsbDeviceList(libusb_context* context) {
    const ssize_t n = context != nullptr ? libusb_get_device_list(context, &list_) : 0;
    count_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  ~CUsbDeviceList() {
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
  }
  CUsbDeviceList(const CUsbDeviceList&) = delete;
  CUsbDeviceList& operator=(const CUsbDeviceList&) = delete;
  libusb_device* const* begin() const { return list_; }
  libusb_device* const* end() const { return list_ != nullptr ? list_ + count_ : list_; }

 private:
  libusb_device** list_ = nullptr;
  std::size_t count_ = 0;
};

std::optional<UsbId> IdOf(libusb_device* device) {
  libusb_device_descriptor descriptor{};
  if (libusb_get_device_descriptor(device, &descriptor) != 0) return std::nullopt;
  return UsbId{descriptor.idVendor, descriptor.idProduct};
}

bool IsPlayer(const std::vector<UsbId>& ids, libusb_device* device) {
  const auto id = IdOf(device);
  return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

// The first bulk OUT and the first bulk IN endpoint of the player's interface.
struct Endpoints {
  std::uint8_t out = 0;   // 0: none (endpoint 0 is never a bulk endpoint)
  std::uint8_t in = 0;
};

Endpoints FindEndpoints(libusb_device* device) {
  Endpoints found;
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(device, &config) != 0) return found;
  if (config->bNumInterfaces > kPlayerInterface && config->interface[kPlayerInterface].num_altsetting > 0) {
    const libusb_interface_descriptor& setting = config->interface[kPlayerInterface].altsetting[0];
    for (int i = 0; i < setting.bNumEndpoints; ++i) {
      const libusb_endpoint_descriptor& e = setting.endpoint[i];
      if ((e.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
      std::uint8_t& slot = (e.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN ? found.in : found.out;
      if (slot == 0) slot = e.bEndpointAddress;
    }
  }
  libusb_free_config_descriptor(config);
  return found;
}

// An opened player with its interface claimed, shared by the handles of its
// path and its pipes: a second claim of the interface would be refused.
class CUsbSession {
 public:
  CUsbSession(std::shared_ptr<CUsbContext> context, libusb_device_handle* handle, Endpoints endpoints)
      : context_(std::move(context)), handle_(handle), endpoints_(endpoints) {}
  ~CUsbSession() {
    libusb_release_interface(handle_, kPlayerInterface);
    libusb_close(handle_);
  }
  CUsbSession(const CUsbSession&) = delete;
  CUsbSession& operator=(const CUsbSession&) = delete;

  const Endpoints& Pipes() const { return endpoints_; }

  bool Transfer(std::uint8_t endpoint, void* buffer, std::size_t size, std::size_t& done) {
    done = 0;
    if (size > INT_MAX) return false;
    int transferred = 0;
    const int rc = libusb_bulk_transfer(handle_, endpoint, static_cast<unsigned char*>(buffer), static_cast<int>(size),
                                        &transferred, kTransferTimeoutMs);
    done = transferred > 0 ? static_cast<std::size_t>(transferred) : 0;
    return rc == 0;
  }

 private:
  std::shared_ptr<CUsbContext> context_;   // outlives the device handle
  libusb_device_handle* handle_;
  Endpoints endpoints_;
};

// Opens the device and claims the player's interface; null when either fails.
std::shared_ptr<CUsbSession> OpenSession(std::shared_ptr<CUsbContext> context, libusb_device* device) {
  libusb_device_handle* handle = nullptr;
  if (libusb_open(device, &handle) != 0) return nullptr;
  libusb_set_auto_detach_kernel_driver(handle, 1);   // not supported everywhere; the claim tells
  if (libusb_claim_interface(handle, kPlayerInterface) != 0) {
    libusb_close(handle);
    return nullptr;
  }
  return std::make_shared<CUsbSession>(std::move(context), handle, FindEndpoints(device));
}

class CUsbHandle : public IDeviceHandle {
 public:
  CUsbHandle(std::shared_ptr<CUsbSession> session, Pipe pipe) : session_(std::move(session)), pipe_(pipe) {}

  bool Control(std::uint32_t, const void*, std::size_t, void*, std::size_t, std::size_t& returned) override {
    returned = 0;   // the players' driver takes no control calls
    return false;
  }

  bool Read(void* buffer, std::size_t size, std::size_t& done) override {
    done = 0;
    return pipe_ == Pipe::Answers && session_->Transfer(session_->Pipes().in, buffer, size, done);
  }

  bool Write(const void* data, std::size_t size, std::size_t& done) override {
    done = 0;
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    return pipe_ == Pipe::Packets && session_->Transfer(session_->Pipes().out, const_cast<void*>(data), size, done);
  }

 private:
  std::shared_ptr<CUsbSession> session_;
  Pipe pipe_;
};

class CLibusbDeviceIo : public IDeviceIo {
 public:
  CLibusbDeviceIo() : context_(std::make_shared<CUsbContext>()) {}

  std::vector<std::string> ListInterfaces(const std::string& classGuid) override {
    std::vector<std::string> paths;
    if (!SameText(classGuid, kBulkClass)) return paths;
    const auto ids = BulkPlayerUsbIds();
    for (libusb_device* device : CUsbDeviceList(context_->Get()))
      if (IsPlayer(ids, device))
        paths.push_back(MakeUsbPath(*IdOf(device), libusb_get_bus_number(device), libusb_get_device_address(device)));
    return paths;
  }

  std::unique_ptr<IDeviceHandle> Open(const std::string& path) override {
    const auto parsed = ParseUsbPath(path);
    if (!parsed) return nullptr;
    auto session = Session(*parsed);
    if (session == nullptr) return nullptr;
    const Endpoints& pipes = session->Pipes();
    if ((parsed->pipe == Pipe::Answers && pipes.in == 0) || (parsed->pipe == Pipe::Packets && pipes.out == 0))
      return nullptr;
    return std::make_unique<CUsbHandle>(std::move(session), parsed->pipe);
  }

 private:
  // The open session of the device at the path's place, or a new one. The
  // ids must still match and be a player's: a path names no other device.
  std::shared_ptr<CUsbSession> Session(const UsbPath& path) {
    const auto ids = BulkPlayerUsbIds();
    if (std::find(ids.begin(), ids.end(), path.id) == ids.end()) return nullptr;
    const std::string key = MakeUsbPath(path.id, path.bus, path.address);
    std::lock_guard lock(lock_);
    if (auto open = sessions_[key].lock()) return open;
    for (libusb_device* device : CUsbDeviceList(context_->Get())) {
      if (libusb_get_bus_number(device) != path.bus || libusb_get_device_address(device) != path.address) continue;
      if (IdOf(device) != std::optional(path.id)) return nullptr;
      auto session = OpenSession(context_, device);
      sessions_[key] = session;
      return session;
    }
    return nullptr;
  }

  std::shared_ptr<CUsbContext> context_;
  std::mutex lock_;
  std::map<std::string, std::weak_ptr<CUsbSession>> sessions_;
};

}  // namespace

std::unique_ptr<IDeviceIo> NewLibusbDeviceIo() {
  return std::make_unique<CLibusbDeviceIo>();
}
