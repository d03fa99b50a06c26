#include "DriverPreparation.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/InfText.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInfMarker = "; W60.INF - Installation INF file for the Corvan Internet Audio";
constexpr int kOemCopies = 999;   // oem0 .. oem998
constexpr std::array<const char*, 3> kDriverInfs = {"ovxusb.inf", "W60.inf", "W60USBDMB.inf"};

std::string InfFolder(ISystemFolders& folders) { return folders.WindowsFolder() + "/INF"; }

// Older copies of the maker's INF, known by the marker line.
void RemoveStaleInfCopies(const std::string& infFolder) {
  const std::string marker = Lower(kInfMarker);
  for (int n = 0; n < kOemCopies; ++n) {
    const std::string stem = infFolder + "/oem" + std::to_string(n);
    std::error_code error;
    if (!fs::is_regular_file(stem + ".inf", error)) continue;
    if (Lower(ReadInfFile(stem + ".inf")).find(marker) == std::string::npos) continue;
    fs::remove(stem + ".inf", error);
    fs::remove(stem + ".PNF", error);
  }
}

using Grants = std::vector<std::pair<std::string, KeyAccess>>;

// Gives the interactive users full access to the key and every key below it,
// depth first; records each key's former access so the grant can be undone.
void GrantKeyTreeAccess(IRegistry& registry, const std::string& key, Grants& granted) {
  const std::optional<KeyAccess> former = registry.GetAccess(RegRoot::HKLM, key);
  if (!former || !registry.SetAccess(RegRoot::HKLM, key, KeyAccess::InteractiveFullAccess)) return;
  granted.emplace_back(key, *former);
  for (const std::string& sub : registry.EnumKeys(RegRoot::HKLM, key))
    GrantKeyTreeAccess(registry, key + "\\" + sub, granted);
}

void DeleteDeviceKey(IRegistry& registry) {
  Grants granted;
  GrantKeyTreeAccess(registry, kDeviceKeyNt, granted);
  if (registry.DeleteTree(RegRoot::HKLM, kDeviceKeyNt)) return;
  // A key that stays keeps the access it had: the grant was only for the delete.
  for (const auto& [key, access] : granted) registry.SetAccess(RegRoot::HKLM, key, access);
}

void InstallDriverInfs(const std::string& infFolder, IInfInstaller& installer) {
  for (const char* name : kDriverInfs) {
    const std::string path = infFolder + "/" + name;
    std::error_code error;
    if (fs::exists(path, error) && !installer.Install(path))
      std::fprintf(stderr, "driver %s: not installed\n", name);
  }
}

bool IsWindows9x(IOsVersion& os) {
  const std::optional<OsVersionInfo> version = os.Query();
  return version && version->platformId == kPlatformWin9x;
}

}  // namespace

void PrepareDriver(PlatformContext& platform) {
  if (IsWindows9x(*platform.os)) {
    platform.registry->DeleteTree(RegRoot::HKLM, kDeviceKey9x);
    return;
  }
  const std::string infFolder = InfFolder(*platform.folders);
  RemoveStaleInfCopies(infFolder);
  DeleteDeviceKey(*platform.registry);
  InstallDriverInfs(infFolder, *platform.infInstaller);
}

void PrepareDriver() {
  PlatformContext platform = CreatePlatform();
  PrepareDriver(platform);
}
