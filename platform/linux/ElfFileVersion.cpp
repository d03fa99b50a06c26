/*
 * Reads a four-part file version from an ELF note whose owner and type match the constants below.
 * ReadElfVersion checks the identification bytes and picks the 32-bit or 64-bit field layout.
 * CElfImage then lists the note areas: from the section table when the file has one, otherwise
 * from the program headers. Each area is read through CFileReader and scanned by FindVersionNote,
 * and the first match wins. Reads are bounded by the file size and field reads by the buffer size,
 * so a truncated or malformed file gives no version rather than an error.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "linux/LinuxBackends.h"
#include "platform/UniqueFd.h"

namespace {

constexpr std::uint32_t kShtNote = 7;
constexpr std::uint32_t kPtNote = 4;
constexpr std::uint32_t kVersionNoteType = 1;
constexpr char kVersionNoteOwner[] = "Corvan";
// VersionIn skips a larger area, and the search moves on to the next one.
constexpr std::uint64_t kMaxNoteArea = 1 << 20;   // notes are tiny; refuse absurd sizes
// Caps the count before count * entrySize is computed; an extended section count is a full word
// and could otherwise overflow that product.
constexpr std::uint64_t kMaxHeaders = 1 << 16;

// Reads byte ranges of a file; every read is checked against the file size.
class CFileReader {
 public:
  // size stays 0 when open or fstat fails or the path is not a regular file, so every Read of one
  // or more bytes then fails.
  explicit CFileReader(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd && fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode)) size = info.st_size;
  }

  std::optional<std::vector<std::uint8_t>> Read(std::uint64_t offset, std::uint64_t count) const {
    // Written as count > size - offset so that offset + count cannot overflow.
    if (!fd || offset > size || count > size - offset) return std::nullopt;
    std::vector<std::uint8_t> bytes(count);
    std::uint64_t done = 0;
    while (done < count) {
      // pread uses absolute offsets, so no shared file position is involved. A short read
      // continues the loop; 0 (the file ended early) fails the whole read.
      ssize_t got = pread(fd.Get(), bytes.data() + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      done += static_cast<std::uint64_t>(got);
    }
    return bytes;
  }

 private:
  CUniqueFd fd;
  std::uint64_t size = 0;
};

// Integers of the file's byte order, read from a buffer at checked offsets.
class CFields {
 public:
  CFields(const std::vector<std::uint8_t>& bytes, bool bigEndian) : bytes(bytes), bigEndian(bigEndian) {}

  bool Has(std::uint64_t offset, std::uint64_t count) const {
    // Like Read, uses subtraction so that offset + count cannot wrap.
    return offset <= bytes.size() && count <= bytes.size() - offset;
  }
  // Example: bytes 01 02, little-endian, width 2: i = 0 takes index 1 (0x02), i = 1 takes index 0,
  // which gives 0x0201. Out-of-range reads give 0, which looks like a real zero.
  std::uint64_t Get(std::uint64_t offset, unsigned width) const {
    if (!Has(offset, width)) return 0;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      unsigned index = bigEndian ? i : width - 1 - i;
      value = (value << 8) | bytes[offset + index];
    }
    return value;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes; }

 private:
  // A reference: the vector must outlive this object. In VersionIn the temporary vector lasts for
  // the whole FindVersionNote call.
  const std::vector<std::uint8_t>& bytes;
  bool bigEndian;
};

// Where the header fields sit for one ELF class.
struct ElfLayout {
  // Width in bytes of the address-sized fields (offsets, sizes, alignments) read with Get.
  unsigned word;   // 4 or 8
  unsigned headerSize, phOffset, shOffset, phEntSize, phNum, shEntSize, shNum;
  unsigned shType, shFileOffset, shSize, shAlign;
  unsigned phType, phFileOffset, phFileSize, phAlign;
};

// Byte offsets in ElfLayout's member order. Within an entry, the align field sits last, which the
// size check in Areas relies on.
constexpr ElfLayout kElf32 = {4, 52, 0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30,
                              0x04, 0x10, 0x14, 0x20, 0x00, 0x04, 0x10, 0x1C};
constexpr ElfLayout kElf64 = {8, 64, 0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C,
                              0x04, 0x18, 0x20, 0x30, 0x00, 0x08, 0x20, 0x30};

struct NoteArea {
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t align;
};

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t align) {
  // Example: AlignUp(13, 4) = 16 and AlignUp(16, 4) = 16. align must be nonzero; FindVersionNote
  // passes only 4 or 8.
  return (value + align - 1) / align * align;
}

bool IsVersionOwner(const std::uint8_t* name, std::uint64_t size) {
  while (size > 0 && name[size - 1] == 0) --size;   // the stored name may carry its NUL
  // Example: a stored name with its NUL has size 7, which is trimmed to 6 and then compared with
  // the owner constant without its terminator.
  return size == sizeof kVersionNoteOwner - 1 && std::memcmp(name, kVersionNoteOwner, size) == 0;
}

std::optional<FileVersion> FindVersionNote(const CFields& notes, std::uint64_t align) {
  // Notes are 4-aligned except in areas explicitly aligned to 8.
  align = align == 8 ? 8 : 4;
  std::uint64_t at = 0;
  // Each note starts with three 4-byte fields: the name size, the descriptor size and the type.
  while (notes.Has(at, 12)) {
    std::uint64_t nameSize = notes.Get(at, 4), descSize = notes.Get(at + 4, 4);
    std::uint64_t type = notes.Get(at + 8, 4);
    std::uint64_t nameAt = at + 12;
    // Example: at 0 with nameSize 7, the name starts at 12 and the descriptor at AlignUp(19, 4) =
    // 20. A descSize of 8 then puts the next note at 28.
    std::uint64_t descAt = AlignUp(nameAt + nameSize, align);
    // A note that runs past the area ends the scan of this area with no version.
    if (!notes.Has(nameAt, nameSize) || !notes.Has(descAt, descSize)) return std::nullopt;
    // Only an 8-byte descriptor is accepted: four 16-bit parts in the file's byte order.
    if (type == kVersionNoteType && descSize == 8 &&
        IsVersionOwner(notes.Bytes().data() + nameAt, nameSize)) {
      FileVersion version;
      for (unsigned i = 0; i < 4; ++i)
        version.parts[i] = static_cast<std::uint16_t>(notes.Get(descAt + 2 * i, 2));
      return version;
    }
    at = AlignUp(descAt + descSize, align);
  }
  return std::nullopt;
}

class CElfImage {
 public:
  CElfImage(const CFileReader& file, std::vector<std::uint8_t> header, bool bigEndian,
            const ElfLayout& layout)
      : file(file), header(std::move(header)), bigEndian(bigEndian), layout(layout) {}

  // Section headers when there are any; a broken table means a broken file.
  std::optional<std::vector<NoteArea>> NoteAreas() const {
    CFields fields(header, bigEndian);
    std::uint64_t shOffset = fields.Get(layout.shOffset, layout.word);
    std::uint64_t shNum = fields.Get(layout.shNum, 2);
    std::uint64_t shEntSize = fields.Get(layout.shEntSize, 2);
    // A section count of 0 with a nonzero table offset means the real count is stored in section
    // 0.
    if (shOffset != 0 && shNum == 0) shNum = ExtendedSectionCount(shOffset, shEntSize);
    if (shOffset != 0 && shNum != 0)
      return Areas(shOffset, shNum, shEntSize, kShtNote, layout.shType, layout.shFileOffset,
                   layout.shSize, layout.shAlign);
    // Used when there is no section table, or when its count came out 0.
    return Areas(fields.Get(layout.phOffset, layout.word), fields.Get(layout.phNum, 2),
                 fields.Get(layout.phEntSize, 2), kPtNote, layout.phType, layout.phFileOffset,
                 layout.phFileSize, layout.phAlign);
  }

  std::optional<FileVersion> VersionIn(const NoteArea& area) const {
    if (area.size > kMaxNoteArea) return std::nullopt;
    auto bytes = file.Read(area.offset, area.size);
    if (!bytes) return std::nullopt;
    return FindVersionNote(CFields(*bytes, bigEndian), area.align);
  }

 private:
  // More than 0xff00 sections: the count lives in section 0's size field.
  std::uint64_t ExtendedSectionCount(std::uint64_t shOffset, std::uint64_t shEntSize) const {
    auto first = file.Read(shOffset, shEntSize);
    // Returns 0 when section 0 is too short to hold its size field; NoteAreas then falls back to
    // the program headers.
    if (!first || shEntSize < layout.shSize + layout.word) return 0;
    return CFields(*first, bigEndian).Get(layout.shSize, layout.word);
  }

  std::optional<std::vector<NoteArea>> Areas(std::uint64_t tableOffset, std::uint64_t count,
                                             std::uint64_t entrySize, std::uint64_t wantedType,
                                             unsigned typeAt, unsigned offsetAt, unsigned sizeAt,
                                             unsigned alignAt) const {
    std::vector<NoteArea> areas;
    if (count == 0) return areas;
    // The align field is the highest one an entry reads, so this size check covers the type,
    // offset and size fields too.
    if (count > kMaxHeaders || entrySize < alignAt + layout.word) return std::nullopt;
    // A table reaching past the end of the file fails here, and ReadElfVersion then gives up
    // instead of trying the other table.
    auto table = file.Read(tableOffset, count * entrySize);
    if (!table) return std::nullopt;
    CFields fields(*table, bigEndian);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t entry = i * entrySize;
      if (fields.Get(entry + typeAt, 4) != wantedType) continue;
      areas.push_back({fields.Get(entry + offsetAt, layout.word), fields.Get(entry + sizeAt, layout.word),
                       fields.Get(entry + alignAt, layout.word)});
    }
    return areas;
  }

  const CFileReader& file;
  std::vector<std::uint8_t> header;
  bool bigEndian;
  const ElfLayout& layout;
};

std::optional<FileVersion> ReadElfVersion(const std::string& path) {
  CFileReader file(path);
  auto ident = file.Read(0, 16);
  if (!ident || std::memcmp(ident->data(), "\x7f" "ELF", 4) != 0) return std::nullopt;
  // Byte 4 is the ELF class (1 for 32-bit, 2 for 64-bit) and byte 5 the data encoding (1 for
  // little-endian, 2 for big-endian).
  std::uint8_t elfClass = (*ident)[4], data = (*ident)[5];
  if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2)) return std::nullopt;
  const ElfLayout& layout = elfClass == 1 ? kElf32 : kElf64;
  auto header = file.Read(0, layout.headerSize);
  if (!header) return std::nullopt;
  // The image keeps references to file and layout; both outlive it in this function.
  CElfImage image(file, std::move(*header), data == 2, layout);
  auto areas = image.NoteAreas();
  if (!areas) return std::nullopt;
  for (const NoteArea& area : *areas) {
    if (auto version = image.VersionIn(area)) return version;
  }
  return std::nullopt;
}

class CElfFileVersion : public IFileVersion {
 public:
  std::optional<FileVersion> Read(const std::string& path) override { return ReadElfVersion(path); }

  std::string OwnProgramPath() override {
    char path[PATH_MAX];
    // readlink adds no terminator. A result that fills the buffer may be cut short, so it gives an
    // empty path.
    ssize_t size = readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) return {};
    return std::string(path, static_cast<std::size_t>(size));
  }
};

}  // namespace

std::unique_ptr<IFileVersion> CreateElfFileVersion() { return std::make_unique<CElfFileVersion>(); }
