#pragma once
#include <string>

// The user's folders on the host, by the XDG rules (environment first, then
// the usual defaults under $HOME).
std::string ConfigHome();    // $XDG_CONFIG_HOME or ~/.config
std::string CacheHome();     // $XDG_CACHE_HOME or ~/.cache
std::string DataHome();      // $XDG_DATA_HOME or ~/.local/share
// The user's runtime folder `name`: $XDG_RUNTIME_DIR/name, else /tmp/name-UID,
// one place for all the user's programs whatever their TMPDIR.
std::string RuntimeFolder(const std::string& name);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// A setting: the environment variable when set and not empty, else the default.
std::string Setting(const char* name, const std::string& fallback);
