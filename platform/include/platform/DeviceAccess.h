#pragma once
// Corvan players that are on the bus but whose device node the user may not
// open, so that the user can be told which device and which rules file
// grants access, rather than that no player is connected.
#include <optional>
#include <string>
#include <vector>

#include "platform/PlayerUsbIds.h"

// Where the package installs dist/udev/70-corvan-players.rules.
inline constexpr const char* kPlayerRulesPath = "/usr/lib/udev/rules.d/70-corvan-players.rules";

struct RefusedPlayer {
  std::string name;                 // the device's product text; may be empty
  std::optional<UsbId> usbId;       // absent where the simulated world gives none
  std::vector<std::string> nodes;   // the nodes that would not open; none in the simulated world
  bool operator==(const RefusedPlayer&) const = default;
};

struct PlatformContext;
struct SimWorld;
class CSimDeviceBoard;

// The players of the context's world, or of the host's bus.
std::vector<RefusedPlayer> FindRefusedPlayers(const PlatformContext& platform);
// The world's devices marked "noAccess" that are plugged; their "usbId" is "vvvv:pppp".
std::vector<RefusedPlayer> FindRefusedSimPlayers(const SimWorld& world, const CSimDeviceBoard& board);
