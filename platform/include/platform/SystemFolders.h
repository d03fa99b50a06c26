#pragma once
#include <string>

class IRegistry;

// The Windows folder and the system folder, as host paths made on first use.
class ISystemFolders {
 public:
  virtual ~ISystemFolders() = default;
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
};

// The current user's "Shell Folders" value "cache" as stored (first string of
// a multi-string, no expansion); else the system folder.
std::string GetCacheFolder(const IRegistry& registry, ISystemFolders& folders);

inline constexpr const char* kShellFoldersKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
