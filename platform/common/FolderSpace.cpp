#include <sys/statvfs.h>

#include "platform/Volumes.h"

std::optional<DiskSpace> DiskSpaceOfFolder(const std::string& folder) {
  struct statvfs stats {};
  if (statvfs(folder.c_str(), &stats) != 0) return std::nullopt;
  // Both products are formed in 64 bits: f_blocks times f_frsize first, then f_bavail times
  // f_frsize.
  return DiskSpace{std::uint64_t{stats.f_blocks} * stats.f_frsize, std::uint64_t{stats.f_bavail} * stats.f_frsize};
}
