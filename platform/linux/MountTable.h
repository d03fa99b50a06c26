#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of /proc/self/mountinfo: the fields the volumes need.
struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;         // the folder of the file system that is mounted there ("/" for all of it)
  std::string mountPoint;
  std::string fsType;
  std::string source;
};

// The kernel writes space, tab, newline and backslash in paths as "\ooo".
std::string UnescapeMountField(std::string_view field);
std::optional<MountEntry> ParseMountInfoLine(std::string_view line);
// Lines that do not parse are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
