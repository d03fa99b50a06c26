// (placeholder: replaced by the bulk-pipe engineer)
#include "platform/DeviceIo.h"
#include "sim/SimDeviceModels.h"
namespace {
// Answers as a machine with no devices: no interfaces are ever listed, and every Open returns
// null.
class CStubIo : public IDeviceIo {
 public:
  std::vector<std::string> ListInterfaces(const std::string&) override { return {}; }
  std::unique_ptr<IDeviceHandle> Open(const std::string&) override { return nullptr; }
};
}  // namespace
std::unique_ptr<IDeviceIo> CreateLinuxDeviceIo() { return std::make_unique<CStubIo>(); }
// Ignores the world and board it is given and returns the same empty stub.
std::unique_ptr<IDeviceIo> CreateSimDeviceIo(const SimWorld&, std::shared_ptr<CSimDeviceBoard>) { return std::make_unique<CStubIo>(); }
