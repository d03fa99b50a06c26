#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimDeviceModels.h"

// The simulated legacy players, with what tests need to see of them.
class ISimLegacyPlayers : public ISimDeviceModel {
 public:
  // The firmware image the player received through WriteFile.
  virtual std::vector<std::uint8_t> Image(const std::string& id) const = 0;
  // Command records (code 0x22E00C) the player has received.
  virtual int Commands(const std::string& id) const = 0;
  // Start-update commands the player has accepted.
  virtual int UpdatesStarted(const std::string& id) const = 0;
};

// Throws WorldError for an entry it cannot read.
std::unique_ptr<ISimLegacyPlayers> CreateSimLegacyPlayerSet(const SimWorld& world,
                                                            std::shared_ptr<CSimDeviceBoard> board);
