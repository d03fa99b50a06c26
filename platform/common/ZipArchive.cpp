/*
 * Walks the members of a zip archive through minizip's unzip API and copies the current member to
 * a host file. First and Next move the current member and return false when the archive did not
 * open. StoredName, Size, IsLink and ExtractTo each act on whichever member is current.
 */
#include "platform/ZipArchive.h"

#include <sys/stat.h>
#include <unzip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>

namespace {

// One buffer of this size is allocated per reader and reused for every extraction.
constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kMaxStoredName = 1024;
// This is the Unix host number in the high byte of "version made by". For such entries the upper
// 16 bits of the external attributes hold the file mode.
constexpr int kMadeOnUnix = 3;

// The opened member is closed on every path; its CRC is checked at the close.
class CurrentMember {
 public:
  // open_ records whether the open worked, so Close calls unzCloseCurrentFile only after a
  // successful open.
  explicit CurrentMember(unzFile zip) : zip_(zip), open_(unzOpenCurrentFile(zip) == UNZ_OK) {}
  ~CurrentMember() { Close(); }
  CurrentMember(const CurrentMember&) = delete;
  CurrentMember& operator=(const CurrentMember&) = delete;
  bool Open() const { return open_; }
  int Read(char* block, unsigned size) { return unzReadCurrentFile(zip_, block, size); }
  bool Close() {
    if (!open_) return false;
    // Cleared first so the destructor does not close again after an explicit Close.
    open_ = false;
    return unzCloseCurrentFile(zip_) == UNZ_OK;
  }

 private:
  unzFile zip_;
  bool open_;
};

bool Info(void* zip, unz_file_info64& info) {
  return unzGetCurrentFileInfo64(static_cast<unzFile>(zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
}

}  // namespace

CZipReader::CZipReader(const std::string& hostPath) : zip_(unzOpen64(hostPath.c_str())), block_(kBlock) {}

CZipReader::~CZipReader() {
  if (zip_) unzClose(static_cast<unzFile>(zip_));
}

bool CZipReader::First() { return zip_ && unzGoToFirstFile(static_cast<unzFile>(zip_)) == UNZ_OK; }
bool CZipReader::Next() { return zip_ && unzGoToNextFile(static_cast<unzFile>(zip_)) == UNZ_OK; }

std::string CZipReader::StoredName() const {
  char name[kMaxStoredName + 1] = {};
  unz_file_info info{};
  if (unzGetCurrentFileInfo(static_cast<unzFile>(zip_), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    return {};
  return name;
}

std::uint64_t CZipReader::Size() const {
  unz_file_info64 info{};
  // A failed info read reports size 0.
  return Info(zip_, info) ? info.uncompressed_size : 0;
}

bool CZipReader::IsLink() const {
  unz_file_info64 info{};
  // Only entries made on Unix carry a file type in their attributes, so every other entry is never
  // a link.
  if (!Info(zip_, info) || (info.version >> 8) != kMadeOnUnix) return false;
  return S_ISLNK(static_cast<mode_t>(info.external_fa >> 16));
}

// Whole only when exactly the declared bytes came out and their CRC matches:
// the library checks the CRC only when the declared size was reached.
CZipReader::Copy CZipReader::ExtractTo(const std::string& hostTarget) {
  unz_file_info64 info{};
  if (!Info(zip_, info)) return Copy::kBad;
  CurrentMember member(static_cast<unzFile>(zip_));
  if (!member.Open()) return Copy::kBad;
  UniqueFile out(std::fopen(hostTarget.c_str(), "wb"));
  if (!out) return Copy::kWriteFailed;
  std::uint64_t written = 0;
  // The CRC is computed here as well, as the comment above explains.
  uLong crc = crc32(0L, Z_NULL, 0);
  int n = 0;
  while ((n = member.Read(block_.data(), static_cast<unsigned>(block_.size()))) > 0) {
    written += static_cast<std::uint64_t>(n);
    // Stops once more bytes come out than were declared, before writing the excess.
    if (written > info.uncompressed_size) return Copy::kBad;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(block_.data()), static_cast<uInt>(n));
    if (std::fwrite(block_.data(), 1, static_cast<std::size_t>(n), out.get()) != static_cast<std::size_t>(n))
      return Copy::kWriteFailed;
  }
  // release hands the FILE to fclose so UniqueFile does not close it a second time. A flush or
  // close error counts as a failed write.
  if (std::fflush(out.get()) != 0 || std::fclose(out.release()) != 0) return Copy::kWriteFailed;
  // n == 0 means the stream ended, while a negative n is a read error. For example, if 10 bytes
  // are declared and only 8 come out before n reaches 0, the result is kBad.
  const bool whole = n == 0 && written == info.uncompressed_size && crc == info.crc;
  // Close runs before whole is tested, so the member is closed and its CRC result counts even on a
  // short copy.
  return member.Close() && whole ? Copy::kOk : Copy::kBad;
}
