/*
 * Reads the launcher's registry values and the OS family, and turns a directory token from the
 * update list into a full target path. GetLanguageCode writes the default back when the value is
 * missing or not text, so later reads find a string. ResolveTargetPath calls CreateFolderPath, so
 * a sub-folder named after a token exists before the returned path is used.
 */
#include "LauncherRecord.h"

#include <cctype>

#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/OsVersion.h"
#include "platform/Registry.h"
#include "platform/SystemFolders.h"

namespace {
constexpr const char* kDefaultLanguage = "eng";
}

std::string GetLanguageCode(IRegistry& registry) {
  const auto value = registry.GetValue(RegRoot::HKCU, kLauncherKey, "language");
  if (!value || !value->IsStringType()) {
    registry.SetValue(RegRoot::HKCU, kLauncherKey, "language", RegValue::Str(kDefaultLanguage));
    return kDefaultLanguage;
  }
  // A string of another length, such as "en", falls back to "eng" but is not rewritten; "DEU"
  // becomes "deu".
  return value->text.size() == 3 ? Lower(value->text) : kDefaultLanguage;
}

std::string GetInstalledVersion(const IRegistry& registry) {
  const auto value = registry.GetValue(RegRoot::HKCU, kLauncherKey, "version");
  return value && value->IsStringType() ? Trim(value->text, " \t\r\n") : "";
}

std::string GetOsTag(IOsVersion& os) {
  const auto v = os.Query();
  // A failed query counts as "xp".
  return v && v->platformId == kPlatformWin9x ? "9x" : "xp";
}

void CreateFolderPath(IFileSystem& files, const std::string& path) {
  std::string folder = path;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // A folder that already exists or is made in one step ends the recursion; only a failed create
  // climbs to the parent and then tries this folder again.
  if (folder.empty() || files.Exists(folder) || files.CreateFolder(folder)) return;
  const auto slash = folder.find_last_of('\\');
  if (slash == std::string::npos || slash == 0) return;   // the root: nothing above it to make
  CreateFolderPath(files, folder.substr(0, slash));
  files.CreateFolder(folder);
}

std::string ResolveTargetPath(const std::string& dirToken, const std::string& name, const std::string& ownFolder,
                              ISystemFolders& folders, IFileSystem& files) {
  std::string base = ownFolder, rest;
  const auto starts = [&dirToken](const char* token) { return dirToken.rfind(token, 0) == 0; };
  // The tokens are 7 or 8 characters, so the substr keeps what follows: "$SYSDIR\drivers" gives
  // rest "\drivers". An unknown token keeps ownFolder with an empty rest.
  if (starts("$SYSDIR")) {
    base = folders.SystemFolder(), rest = dirToken.substr(7);
  } else if (starts("$WINDIR")) {
    base = folders.WindowsFolder(), rest = dirToken.substr(7);
  } else if (starts("$INSTDIR")) {
    rest = dirToken.substr(8);
  }
  rest = Trim(rest, " \t\r\n");
  for (char& c : rest)
    if (c == '/') c = '\\';
  if (rest.empty()) return base + "\\" + name;
  CreateFolderPath(files, base + rest);
  // With base "C:\App" and rest "\sub", "C:\App\sub" is created and "C:\App\sub\name" returned.
  if (rest.back() != '\\') rest += '\\';
  return base + rest + name;
}
