// (placeholder: replaced by the legacy-library engineer)
#include "sim/SimDeviceModels.h"
namespace {
class CNoLegacyPlayers : public ISimDeviceModel {
 public:
  std::vector<std::string> Interfaces(const std::string&) override { return {}; }
  std::unique_ptr<IDeviceHandle> Open(const std::string&) override { return nullptr; }
};
}  // namespace
std::unique_ptr<ISimDeviceModel> CreateSimLegacyPlayers(const SimWorld&, std::shared_ptr<CSimDeviceBoard>) {
  return std::make_unique<CNoLegacyPlayers>();
}
