/*
 * Extracts a zip package flat, one member at a time. Before each member it checks that the
 * target's disk keeps a fixed margin free. The caller maps each bare name to a target, so the
 * caller decides where files go and can refuse a name.
 */
#include "update/PackageArchive.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <cstdio>

#include "platform/ZipArchive.h"

namespace {

constexpr std::uint64_t kCacheMargin = 32ull << 20;   // what extraction leaves free on the cache disk

// Room for `size` more bytes where `target` goes, with a margin left for the system.
bool RoomFor(const std::string& target, std::uint64_t size) {
  // The folder is the target up to and including its last '/', or "." for a bare file name.
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return true;   // no figure: the writes tell
  const std::uint64_t free = std::uint64_t{fs.f_bavail} * fs.f_frsize;
  // The margin is checked first so the subtraction cannot wrap. Example: 40 MiB free leaves 8 MiB,
  // so a 10 MiB member is refused.
  return free >= kCacheMargin && free - kCacheMargin >= size;
}

}  // namespace

std::string BareMemberName(std::string_view storedName) {
  const std::size_t slash = storedName.find_last_of("/\\");
  std::string bare(slash == std::string_view::npos ? storedName : storedName.substr(slash + 1));
  // Example: "fw/sub\a.bin" gives "a.bin", while "fw/" gives "" and ExtractPackage skips it.
  return bare == "." || bare == ".." ? std::string() : bare;
}

ExtractResult ExtractPackage(const std::string& zipHostPath,
                             const std::function<std::string(const std::string& bare)>& targetFor,
                             std::vector<std::string>& bareNames) {
  CZipReader zip(zipHostPath);
  if (!zip.IsOpen()) return ExtractResult::kNotZip;
  for (bool at = zip.First(); at; at = zip.Next()) {
    const std::string bare = BareMemberName(zip.StoredName());
    if (bare.empty()) continue;
    const std::string target = targetFor(bare);
    if (target.empty()) return ExtractResult::kBadMember;
    // Deleting first means an earlier package's file of this name never survives, even when this
    // member then fails.
    std::remove(target.c_str());
    if (!RoomFor(target, zip.Size()) || zip.ExtractTo(target) != CZipReader::Copy::kOk) {
      std::remove(target.c_str());
      return ExtractResult::kBadMember;
    }
    // A name is appended only after a whole extraction, so on kBadMember the list holds just the
    // files actually written.
    bareNames.push_back(bare);
  }
  return ExtractResult::kOk;
}
