#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class IVolumes;
class CSimDeviceBoard;
struct SimWorld;

// The system's device-change broadcast: the events it carries, as it numbers them.
enum DeviceChangeEvent : std::uint32_t {
  kDevNodesChanged = 0x0007,
  kDeviceArrival = 0x8000,
  kDeviceRemoveComplete = 0x8004,
};
inline constexpr std::uint32_t kDeviceTypeVolume = 2;

struct DeviceChangeNotice {
  std::uint32_t event = 0;
  std::uint32_t deviceType = 0;   // volume notices only
  std::uint32_t unitMask = 0;     // bit 0 is drive A
  bool operator==(const DeviceChangeNotice&) const = default;
};

inline std::uint32_t UnitMaskOf(char letter) { return std::uint32_t{1} << (letter - 'A'); }

// Watches the machine for players and volumes coming and going.
class IDeviceChanges {
 public:
  using Callback = std::function<void(const DeviceChangeNotice&)>;
  virtual ~IDeviceChanges() = default;
  // Calls `callback` from a thread of the backend until Stop; false when it cannot watch.
  virtual bool Start(Callback callback) = 0;
  // No callback runs any more once this returns.
  virtual void Stop() = 0;
};

// udev ("usb", "block") and the mount table; letters from `volumes`.
std::unique_ptr<IDeviceChanges> CreateLinuxDeviceChanges(IVolumes& volumes);
// Plug and unplug on the device board; CORVAN_WORLD_CONTROL names the run-time control FIFO.
std::unique_ptr<IDeviceChanges> CreateSimDeviceChanges(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
