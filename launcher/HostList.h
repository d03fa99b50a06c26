#pragma once
#include <optional>
#include <string>
#include <string_view>

// The host list "dock3.inf" and the paths on the update server.

// The value of key `language` in section "[CORVAN_DOCK_3]": lines read in
// pieces of at most 1023 bytes, "KEY = value" with exactly those spaces,
// section and key compared with their letter case.
std::optional<std::string> FindDockHost(std::string_view text, const std::string& language);

// "host/path//" -> host "host", prefix "/path" (every trailing "/" removed).
struct UpdateHost {
  std::string host;
  std::string pathPrefix;
};
UpdateHost SplitHostValue(const std::string& value);

// The parts joined with "/" and every "//" then made "/" in one pass:
// prefix, "/update/firmwareupdater", OS tag, language, [sub-folder,] name.
std::string ServerPath(const std::string& prefix, const std::string& osTag, const std::string& language,
                       const std::string& subFolder, const std::string& name);

inline constexpr const char* kHostListServerPath = "/update/dock/host/dock3.inf";
inline constexpr const char* kHostListName = "dock3.inf";
inline constexpr const char* kUpdateListName = "update.inf";
inline constexpr const char* kRegistryListName = "registry.update";
