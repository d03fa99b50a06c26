/*
 * Builds the download manager's settings from the launcher folder and an environment value,
 * splitting an optional port off the update host, and reads the autopilot switch.
 */
#include "LauncherSettings.h"

#include <charconv>

#include "platform/HostFolders.h"

namespace {
constexpr const char* kDefaultUpdateHost = "update.corvan.example";
constexpr int kDefaultPort = 80;
}  // namespace

ManagerSettings LauncherSettings(const std::string& ownFolder) {
  ManagerSettings settings{ownFolder, Setting("CORVAN_UPDATE_HOST", kDefaultUpdateHost), kDefaultPort};
  const auto colon = settings.defaultHost.rfind(':');
  if (colon == std::string::npos) return settings;
  const std::string digits = settings.defaultHost.substr(colon + 1);
  int port = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // "host:8080" gives port 8080; "host:x" or "host:70000" keeps 80, but the host is cut at the
  // last colon either way.
  if (ec == std::errc() && end == digits.data() + digits.size() && port > 0 && port < 65536) settings.port = port;
  settings.defaultHost.resize(colon);
  return settings;
}

bool LauncherAutopilot() { return Setting("CORVAN_AUTOPILOT", "0") == "1"; }
