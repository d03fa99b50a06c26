#pragma once
#include <string>

class IFileSystem;
class IOsVersion;
class IRegistry;
class ISystemFolders;

// What the launcher reads of the system: its registry key, the OS family,
// and where the files of the update list belong.

inline constexpr const char* kLauncherKey = "Software\\Corvan\\Corvan Firmware Updater";

// The key's "language", lower-cased; "eng" when it is not three characters
// (and written as "eng" when it cannot be read as a string).
std::string GetLanguageCode(IRegistry& registry);
// The key's "version", trimmed; "" when missing.
std::string GetInstalledVersion(const IRegistry& registry);
// "9x" on Windows 95, 98 and Me; "xp" on every other system.
std::string GetOsTag(IOsVersion& os);

// Creates `path` ("X:\a\b" or a host folder in the system's form), its
// missing parents first; an existing folder counts as made. Stops at the root.
void CreateFolderPath(IFileSystem& files, const std::string& path);

// Where a file of the update list belongs: "$SYSDIR", "$WINDIR" or
// "$INSTDIR" (the launcher's folder, `ownFolder`, without a trailing "\"),
// and a sub-folder after the token, which is created.
std::string ResolveTargetPath(const std::string& dirToken, const std::string& name, const std::string& ownFolder,
                              ISystemFolders& folders, IFileSystem& files);
