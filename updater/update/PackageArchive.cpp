#include "update/PackageArchive.h"

#include <sys/statvfs.h>
#include <unzip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/UniqueHandle.h"

namespace {

constexpr std::size_t kExtractBlock = 256 * 1024;
constexpr std::size_t kMaxStoredName = 1024;
constexpr std::uint64_t kCacheMargin = 32ull << 20;   // what extraction leaves free on the cache disk

using ZipPtr = UniqueHandle<void, unzClose>;

// The opened member is closed on every path; its CRC is checked at the close.
class CurrentMember {
 public:
  explicit CurrentMember(unzFile zip) : zip_(zip), open_(unzOpenCurrentFile(zip) == UNZ_OK) {}
  ~CurrentMember() { Close(); }
  CurrentMember(const CurrentMember&) = delete;
  CurrentMember& operator=(const CurrentMember&) = delete;
  bool Open() const { return open_; }
  int Read(char* block, unsigned size) { return unzReadCurrentFile(zip_, block, size); }
  bool Close() {
    if (!open_) return false;
    open_ = false;
    return unzCloseCurrentFile(zip_) == UNZ_OK;
  }

 private:
  unzFile zip_;
  bool open_;
};

// Room for `size` more bytes where `target` goes, with a margin left for the system.
bool RoomFor(const std::string& target, std::uint64_t size) {
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return true;   // no figure: the writes tell
  const std::uint64_t free = std::uint64_t{fs.f_bavail} * fs.f_frsize;
  return free >= kCacheMargin && free - kCacheMargin >= size;
}

// Whole only when exactly the declared bytes came out and their CRC matches:
// the library checks the CRC only when the declared size was reached.
bool CopyMember(unzFile zip, const std::string& target, std::vector<char>& block) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (!RoomFor(target, info.uncompressed_size)) return false;
  CurrentMember member(zip);
  if (!member.Open()) return false;
  UniqueFile out(std::fopen(target.c_str(), "wb"));
  if (!out) return false;
  std::uint64_t written = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  int n = 0;
  while ((n = member.Read(block.data(), static_cast<unsigned>(block.size()))) > 0) {
    written += static_cast<std::uint64_t>(n);
    if (written > info.uncompressed_size) return false;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n));
    if (std::fwrite(block.data(), 1, static_cast<std::size_t>(n), out.get()) != static_cast<std::size_t>(n)) return false;
  }
  const bool closed = std::fclose(out.release()) == 0;
  return n == 0 && written == info.uncompressed_size && crc == info.crc && member.Close() && closed;
}

std::string StoredName(unzFile zip) {
  char name[kMaxStoredName + 1] = {};
  unz_file_info info{};
  if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return {};
  return name;
}

}  // namespace

std::string BareMemberName(std::string_view storedName) {
  const std::size_t slash = storedName.find_last_of("/\\");
  std::string bare(slash == std::string_view::npos ? storedName : storedName.substr(slash + 1));
  return bare == "." || bare == ".." ? std::string() : bare;
}

ExtractResult ExtractPackage(const std::string& zipHostPath,
                             const std::function<std::string(const std::string& bare)>& targetFor,
                             std::vector<std::string>& bareNames) {
  ZipPtr zip(unzOpen64(zipHostPath.c_str()));
  if (!zip) return ExtractResult::kNotZip;
  unzFile handle = static_cast<unzFile>(zip.get());
  std::vector<char> block(kExtractBlock);
  for (int at = unzGoToFirstFile(handle); at == UNZ_OK; at = unzGoToNextFile(handle)) {
    const std::string bare = BareMemberName(StoredName(handle));
    if (bare.empty()) continue;
    const std::string target = targetFor(bare);
    if (target.empty()) return ExtractResult::kBadMember;
    std::remove(target.c_str());
    if (!CopyMember(handle, target, block)) {
      std::remove(target.c_str());
      return ExtractResult::kBadMember;
    }
    bareNames.push_back(bare);
  }
  return ExtractResult::kOk;
}
