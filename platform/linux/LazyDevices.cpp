// The players' backends of the real machine, made in the device module on
// first use (see devices/DevicesModule.h). Without the module there is no
// player to find: the ports answer as on a machine without any.
#include <mutex>

#include "devices/DevicesModule.h"
#include "linux/OwnModule.h"

namespace {

const DeviceBackends* Backends() {
  // A function-local static: the module is loaded once per process, safely across threads. A
  // failed load is not retried, and every later call returns null.
  static const DeviceBackends* const backends = [] {
    std::string error;
    auto entry = reinterpret_cast<DeviceBackendsFn>(
        OwnModuleEntry(kDevicesModuleFile, kDevicesModuleEntry, "device", error));
    return entry ? entry() : nullptr;
  }();
  return backends;
}

// Holds a pointer to one factory member of DeviceBackends. Get makes and owns the real backend on
// its first call, and a null result also stays for the life of the object.
template <class Port>
class CLazyBackend {
 public:
  using Make = Port* (*)();
  explicit CLazyBackend(Make DeviceBackends::*make) : make_(make) {}

  Port* Get() {
    std::call_once(once_, [this] {
      // Calls the factory stored in the member that make_ selects.
      if (const DeviceBackends* backends = Backends()) real_.reset((backends->*make_)());
    });
    return real_.get();
  }

 private:
  Make DeviceBackends::*make_;
  std::once_flag once_;
  std::unique_ptr<Port> real_;
};

class CLazyMediaDevices : public IMediaDeviceManager {
 public:
  // Each method forwards to the real backend. Without one it answers as a machine with no players:
  // false, nullopt or an empty list.
  bool Connect() override {
    IMediaDeviceManager* real = backend_.Get();
    return real && real->Connect();
  }
  std::optional<std::vector<std::shared_ptr<IMediaDevice>>> EnumerateDevices() override {
    IMediaDeviceManager* real = backend_.Get();
    return real ? real->EnumerateDevices() : std::nullopt;
  }
  std::optional<std::int32_t> Advise(std::shared_ptr<IMediaNoticeSink> sink) override {
    IMediaDeviceManager* real = backend_.Get();
    return real ? real->Advise(std::move(sink)) : std::nullopt;
  }
  bool Unadvise(std::int32_t cookie) override {
    IMediaDeviceManager* real = backend_.Get();
    return real && real->Unadvise(cookie);
  }

 private:
  CLazyBackend<IMediaDeviceManager> backend_{&DeviceBackends::newMediaDevices};
};

class CLazyDeviceIo : public IDeviceIo {
 public:
  std::vector<std::string> ListInterfaces(const std::string& classGuid) override {
    IDeviceIo* real = backend_.Get();
    return real ? real->ListInterfaces(classGuid) : std::vector<std::string>{};
  }
  std::unique_ptr<IDeviceHandle> Open(const std::string& path) override {
    IDeviceIo* real = backend_.Get();
    // Without the module, opening any path gives null, as with a device that is not present.
    return real ? real->Open(path) : nullptr;
  }

 private:
  CLazyBackend<IDeviceIo> backend_{&DeviceBackends::newDeviceIo};
};

}  // namespace

std::unique_ptr<IMediaDeviceManager> CreateLibmtpDevices() { return std::make_unique<CLazyMediaDevices>(); }

std::unique_ptr<IDeviceIo> CreateLinuxDeviceIo() { return std::make_unique<CLazyDeviceIo>(); }
