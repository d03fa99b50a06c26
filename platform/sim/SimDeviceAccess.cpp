// Simulated players the user may not open: any device entry of the world
// with "noAccess": true, while plugged. What the user is told of it:
//   "usbId": "4102:1001"   optional (not read from an MTP player's "canonicalName")
//   its name: "modelName", "name", the INQUIRY "product", else its id
#include "platform/DeviceAccess.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"

namespace {

using nlohmann::json;

std::string Text(const json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string NameOf(const json& entry, const std::string& id) {
  for (const char* key : {"modelName", "name"})
    if (std::string name = Text(entry, key); !name.empty()) return name;
  if (const auto inquiry = entry.find("inquiry"); inquiry != entry.end() && inquiry->is_object())
    if (std::string product = Text(*inquiry, "product"); !product.empty()) return product;
  return id;
}

}  // namespace

std::vector<RefusedPlayer> FindRefusedSimPlayers(const SimWorld& world, const CSimDeviceBoard& board) {
  std::vector<RefusedPlayer> refused;
  for (const char* section : kSimDeviceSections)
    for (const json& entry : world.raw.value(section, json::array())) {
      const std::string id = SimDeviceId(entry);
      if (id.empty() || !board.IsRefused(id)) continue;
      refused.push_back({NameOf(entry, id), ParseUsbId(Text(entry, "usbId")), {}});
    }
  return refused;
}
