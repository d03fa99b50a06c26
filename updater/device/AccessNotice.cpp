/*
 * Builds the message shown when a player is connected but cannot be opened. Each refused player is
 * described by its name, USB ids and device nodes. The descriptions, joined by "and", fill the
 * IDS_NO_ACCESS text together with kPlayerRulesPath.
 */
#include "device/AccessNotice.h"

#include <cstdio>

#include "shell/StringIds.h"
#include "shell/StringTable.h"

namespace {

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

std::string DescribeRefusedPlayer(const RefusedPlayer& player) {
  std::vector<std::string> details;
  if (player.usbId) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "USB %04x:%04x", player.usbId->vendor, player.usbId->product);
    details.push_back(ids);
  }
  details.insert(details.end(), player.nodes.begin(), player.nodes.end());
  if (details.empty()) return player.name;
  // Without a name, the comma-joined details stand alone; with one, they follow it in parentheses.
  return player.name.empty() ? Join(details, ", ") : player.name + " (" + Join(details, ", ") + ")";
}

std::string NoAccessMessage(const std::vector<RefusedPlayer>& refused) {
  // An empty list gives an empty message.
  if (refused.empty()) return {};
  std::vector<std::string> devices;
  for (const RefusedPlayer& player : refused) devices.push_back(DescribeRefusedPlayer(player));
  return FillText(LoadString(IDS_NO_ACCESS), {Join(devices, " and "), kPlayerRulesPath});
}

std::string NoAccessMessage(const PlatformContext& platform) { return NoAccessMessage(FindRefusedPlayers(platform)); }
