/*
 * Resolves per-user base folders from the XDG environment variables, falling back to folders below
 * the home folder. It also names a runtime folder and reads plain settings from the environment.
 * HomeFolder tries HOME, then the passwd entry, then "/".
 */
#include "platform/HostFolders.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  // HOME can be missing under service managers; the passwd entry still knows.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  // Last resort, so callers still get an absolute path.
  return "/";
}

// XDG only honours absolute paths; a relative value is ignored.
std::string XdgFolder(const char* name, const char* homeRelative) {
  const char* value = std::getenv(name);
  if (value != nullptr && value[0] == '/') return value;
  // With XDG_CONFIG_HOME unset and HOME "/home/u", ConfigHome gives "/home/u/.config".
  return HomeFolder() + "/" + homeRelative;
}

}  // namespace

std::string ConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string CacheHome() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

std::string DataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string RuntimeFolder(const std::string& name) {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (value != nullptr && value[0] == '/') return std::string(value) + "/" + name;
  // The effective uid keeps users apart: name "x" with uid 1000 gives "/tmp/x-1000".
  return "/tmp/" + name + "-" + std::to_string(geteuid());
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // Success is judged by whether a folder exists afterwards, so a folder that already existed also
  // returns true.
  return std::filesystem::is_directory(path, error);
}

std::string Setting(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // An empty value counts as unset.
  return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}
