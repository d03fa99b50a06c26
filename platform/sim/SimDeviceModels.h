#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"

// A family of simulated players behind the device-I/O port: the simulated
// device-I/O backend asks each model in turn.
class ISimDeviceModel {
 public:
  virtual ~ISimDeviceModel() = default;
  // Paths of this model's present interfaces of a class.
  virtual std::vector<std::string> Interfaces(const std::string& classGuid) = 0;
  // Null when the path is not this model's, or its player is unplugged.
  virtual std::unique_ptr<IDeviceHandle> Open(const std::string& path) = 0;
};

// The legacy players of the world ("legacyPlayers"): the maker's driver model.
std::unique_ptr<ISimDeviceModel> CreateSimLegacyPlayers(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
// The bulk-pipe players of the world ("bulkPlayers").
std::unique_ptr<ISimDeviceModel> CreateSimBulkPlayers(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
