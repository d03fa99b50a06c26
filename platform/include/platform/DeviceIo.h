#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Device interfaces of a driver's interface class, opened by path, and the
// control calls, reads and writes on an opened device (the system's device
// enumeration, CreateFile, DeviceIoControl, ReadFile and WriteFile).
// The interface classes of the maker's drivers.
inline constexpr const char* kBulkPlayerInterfaceClass = "{C3BEC30B-D08D-4F51-9C58-8062D04A49C5}";
inline constexpr const char* kOvxInterfaceClass = "{83A8A520-3DF0-11D4-9A3B-00AA00B881C3}";

class IDeviceHandle {
 public:
  virtual ~IDeviceHandle() = default;
  // False when the call fails; `returned` receives the number of bytes put into `out`.
  virtual bool Control(std::uint32_t code, const void* in, std::size_t inSize, void* out, std::size_t outSize,
                       std::size_t& returned) = 0;
  virtual bool Read(void* buffer, std::size_t size, std::size_t& done) = 0;
  virtual bool Write(const void* data, std::size_t size, std::size_t& done) = 0;
};

class IDeviceIo {
 public:
  virtual ~IDeviceIo() = default;
  // Device paths of the present interfaces of a class ("{XXXXXXXX-...}", compared without regard to case).
  virtual std::vector<std::string> ListInterfaces(const std::string& classGuid) = 0;
  // An interface path, an interface path + "\PIPE00" / "\PIPE01", or "\\.\NAME"; null when it cannot be opened.
  virtual std::unique_ptr<IDeviceHandle> Open(const std::string& path) = 0;
};

struct SimWorld;
class CSimDeviceBoard;
// The Linux backend: the bulk-pipe players through libusb; the legacy driver does not exist here.
std::unique_ptr<IDeviceIo> CreateLinuxDeviceIo();
// The simulated legacy and bulk-pipe players of the world.
std::unique_ptr<IDeviceIo> CreateSimDeviceIo(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
