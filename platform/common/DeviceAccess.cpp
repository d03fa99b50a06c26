/*
 * Uses the simulated devices only when both a world and simulated devices are present, and
 * otherwise asks the host with default sources.
 */
#include "platform/DeviceAccess.h"

#include "linux/SysfsDeviceAccess.h"
#include "platform/Platform.h"

std::vector<RefusedPlayer> FindRefusedPlayers(const PlatformContext& platform) {
  if (platform.world && platform.simDevices) return FindRefusedSimPlayers(*platform.world, *platform.simDevices);
  return FindRefusedHostPlayers(DeviceAccessSources{});
}
