/*
 * Puts the simulated player models behind one device-I/O backend. The factory builds the legacy
 * model and then the bulk model on a shared board. Listing joins every model's paths in that
 * order, and opening returns the first handle a model accepts.
 */
#include <utility>

#include "sim/SimDeviceModels.h"

namespace {

// The simulated device I/O: each model of player in turn, the legacy driver's first.
class CSimDeviceIo : public IDeviceIo {
 public:
  explicit CSimDeviceIo(std::vector<std::unique_ptr<ISimDeviceModel>> models) : models_(std::move(models)) {}

  std::vector<std::string> ListInterfaces(const std::string& classGuid) override {
    std::vector<std::string> paths;
    for (auto& model : models_) {
      auto more = model->Interfaces(classGuid);
      paths.insert(paths.end(), more.begin(), more.end());
    }
    return paths;
  }

  std::unique_ptr<IDeviceHandle> Open(const std::string& path) override {
    for (auto& model : models_)
      if (auto handle = model->Open(path)) return handle;
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<ISimDeviceModel>> models_;
};

}  // namespace

// The legacy model gets a copy of the board pointer, so the bulk model can still be given the
// moved original.
std::unique_ptr<IDeviceIo> CreateSimDeviceIo(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board) {
  std::vector<std::unique_ptr<ISimDeviceModel>> models;
  models.push_back(CreateSimLegacyPlayers(world, board));
  models.push_back(CreateSimBulkPlayers(world, std::move(board)));
  return std::make_unique<CSimDeviceIo>(std::move(models));
}
