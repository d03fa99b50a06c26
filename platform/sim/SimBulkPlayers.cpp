// (placeholder: replaced by the bulk-pipe engineer)
#include "sim/SimDeviceModels.h"
namespace {
class CNoBulkPlayers : public ISimDeviceModel {
 public:
  std::vector<std::string> Interfaces(const std::string&) override { return {}; }
  std::unique_ptr<IDeviceHandle> Open(const std::string&) override { return nullptr; }
};
}  // namespace
std::unique_ptr<ISimDeviceModel> CreateSimBulkPlayers(const SimWorld&, std::shared_ptr<CSimDeviceBoard>) {
  return std::make_unique<CNoBulkPlayers>();
}
