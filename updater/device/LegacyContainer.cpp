/*
 * Decodes and builds the legacy firmware container. A block is five groups of 50 data bytes, each
 * followed by a group-sum byte, then one block-sum byte. Scrambling rotates each byte left, masks
 * it and sums each group, then maps every byte through the inverse substitution and sums the
 * result. Decoding reverses this with one fused table lookup per byte. The header, unit and
 * payload readers add file checks on top: the header gives the file length and the payload end,
 * then payload units are read in chunks and decoded two blocks at a time.
 */
#include "device/LegacyContainer.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::size_t kGroups = 5;
constexpr std::size_t kGroupData = 50;                      // output bytes per group
constexpr std::size_t kGroupBytes = kGroupData + 1;         // and its sum
// Index 255, the block-sum byte, follows the 255 summed bytes; group g starts at g * 51, so group
// 2 starts at 102.
constexpr std::size_t kSummed = kGroups * kGroupBytes;      // bytes 0..254

constexpr std::uint8_t RotateRight(std::uint8_t v, unsigned n) {
  // With n = 0 the result must be v: the & 7 turns the left shift of 8 into 0, so both halves are
  // v itself.
  n &= 7;
  return static_cast<std::uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}
// Rotating right by 8 - n is the same as rotating left by n; n = 0 gives 8, which RotateRight
// masks back to 0.
constexpr std::uint8_t RotateLeft(std::uint8_t v, unsigned n) { return RotateRight(v, 8 - (n & 7)); }

// Rotation distributes over XOR: rotr(s ^ m, r) = rotr(s, r) ^ rotr(m, r). So
// one lookup per byte, in the row of the position's rotation, gives the
// rotated substitute (bits 0-7), the plain substitute for the group sum (bits
// 16 and up) and the scrambled byte itself for the block sum (bits 40 and
// up); 51 bytes never carry from one field into the next.
struct FusedTable {
  // Row r holds the 256 entries for rotation r, 16 KiB in all.
  std::array<std::uint64_t, 8 * 256> entries{};
};

constexpr FusedTable MakeFusedTable() {
  FusedTable t;
  for (unsigned r = 0; r < 8; ++r)
    for (unsigned b = 0; b < 256; ++b) {
      const std::uint8_t s = kContainerTables.substitution[b];
      // The low field of a group's sum is at most 50 × 255 = 12750, below 2^16, and the middle
      // field stays below 2^24, so the fields add up without mixing.
      t.entries[r * 256 + b] = (std::uint64_t{b} << 40) | (std::uint64_t{s} << 16) | RotateRight(s, r);
    }
  return t;
}

constexpr FusedTable kFused = MakeFusedTable();

// One output byte; the position is a constant, so its row and mask are too.
template <std::size_t Position>
inline std::uint64_t DecodeByte(std::uint8_t scrambled, std::uint8_t* out) {
  constexpr unsigned kRotation = kContainerTables.rotation[Position] & 7u;
  // The entry already holds the rotated substitute, so XOR with the rotated mask gives rotr(s ^
  // mask, r), which undoes the scrambler's left rotation and mask.
  constexpr std::uint8_t kMask = RotateRight(kContainerTables.mask[Position], kRotation);
  const std::uint64_t v = kFused.entries[kRotation * 256 + scrambled];
  out[Position] = static_cast<std::uint8_t>(v) ^ kMask;
  return v;
}

template <std::size_t Group, std::size_t... K>
inline std::uint64_t DecodeGroupBytes(const std::uint8_t* src, std::uint8_t* out, std::index_sequence<K...>) {
  std::uint64_t acc = 0;
  ((acc += DecodeByte<Group * kGroupData + K>(src[K], out)), ...);
  return acc;
}

// Adds the group's bytes to the block sum; false when its own sum does not match.
template <std::size_t Group>
inline bool DecodeGroup(const std::uint8_t* in, std::uint8_t* out, std::uint64_t& blockSum) {
  const std::uint8_t* src = in + Group * kGroupBytes;
  const std::uint64_t acc = DecodeGroupBytes<Group>(src, out, std::make_index_sequence<kGroupData>{});
  // The block sum takes the 50 scrambled data bytes from the top field, plus the scrambled
  // group-sum byte.
  blockSum += (acc >> 40) + src[kGroupData];
  // The group-sum byte was stored through the inverse substitution, so substituting it again must
  // give the low byte of the group's sum of substitutes.
  return static_cast<std::uint8_t>(acc >> 16) == kContainerTables.substitution[src[kGroupData]];
}

template <std::size_t... G>
inline bool Descramble(const std::uint8_t* in, std::uint8_t* out, std::index_sequence<G...>) {
  std::uint64_t blockSum = 0;
  // The && fold stops at the first failing group and leaves later output positions unwritten; the
  // block sum over all 255 bytes is compared only when every group passed.
  return (DecodeGroup<G>(in, out, blockSum) && ...) && static_cast<std::uint8_t>(blockSum) == in[kSummed];
}

inline bool Descramble(const std::uint8_t* in, std::uint8_t* out) {
  return Descramble(in, out, std::make_index_sequence<kGroups>{});
}

std::uint32_t BigEndianAt(const std::uint8_t* d, std::size_t a, std::size_t b, std::size_t c, std::size_t e) {
  // The four bytes of one number lie at spread positions, with the most significant byte first.
  return (std::uint32_t{d[a]} << 24) | (std::uint32_t{d[b]} << 16) | (std::uint32_t{d[c]} << 8) | d[e];
}

void PutBigEndianAt(std::uint8_t* d, std::uint32_t v, std::size_t a, std::size_t b, std::size_t c, std::size_t e) {
  d[a] = static_cast<std::uint8_t>(v >> 24);
  d[b] = static_cast<std::uint8_t>(v >> 16);
  d[c] = static_cast<std::uint8_t>(v >> 8);
  d[e] = static_cast<std::uint8_t>(v);
}

bool ReadExactly(std::istream& in, std::uint8_t* buffer, std::size_t size) {
  in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
  // A read that ends early leaves gcount below size, which fails the call.
  return static_cast<std::size_t>(in.gcount()) == size;
}

}  // namespace

bool DescrambleBlock(const std::uint8_t* in, std::uint8_t* out) { return Descramble(in, out); }

void ScrambleBlock(const std::uint8_t* in, std::uint8_t* out) {
  std::array<std::uint8_t, kSummed> substituted{};
  for (std::size_t g = 0; g < kGroups; ++g) {
    unsigned groupSum = 0;
    for (std::size_t k = 0; k < kGroupData; ++k) {
      const std::size_t i = g * kGroupData + k;
      // The inverse of DecodeByte: rotate left, then mask. Removing the mask and rotating right
      // then restores the byte.
      const std::uint8_t s = RotateLeft(in[i], kContainerTables.rotation[i]) ^ kContainerTables.mask[i];
      substituted[g * kGroupBytes + k] = s;
      groupSum += s;
    }
    substituted[g * kGroupBytes + kGroupData] = static_cast<std::uint8_t>(groupSum);
  }
  unsigned blockSum = 0;
  for (std::size_t i = 0; i < kSummed; ++i) {
    // The block sum is taken over the scrambled bytes, matching what the decoder adds from the
    // entries' top field.
    out[i] = kContainerTables.inverseSubstitution[substituted[i]];
    blockSum += out[i];
  }
  out[kSummed] = static_cast<std::uint8_t>(blockSum);
}

bool DecodeUnits(const std::uint8_t* in, std::size_t units, std::uint8_t* out) {
  // Each unit is two blocks: bytes 0..255 give output bytes 0..249, and bytes 256..511 give output
  // bytes 250..499.
  for (std::size_t u = 0; u < units; ++u, in += kContainerUnitBytes, out += kContainerUnitImageBytes)
    if (!Descramble(in, out) || !Descramble(in + kContainerBlockBytes, out + kContainerPlainBytes))
      return false;
  return true;
}

std::optional<ContainerHeader> DecodeContainerHeader(const std::uint8_t* header) {
  std::array<std::uint8_t, kContainerPlainBytes> a{}, b{};
  // Block B only has to pass its sums; its contents are never read.
  if (!DescrambleBlock(header + kContainerBlockBytes, b.data()) || !DescrambleBlock(header, a.data()))
    return std::nullopt;
  return ContainerHeader{BigEndianAt(a.data(), 16, 32, 48, 64), BigEndianAt(a.data(), 80, 96, 112, 128)};
}

std::optional<std::uint32_t> PayloadLength(const ContainerHeader& header, std::uint64_t fileLength) {
  // Example: a 1536-byte file that states total 1536 and image end 1536 gives L = 1024. That is
  // two units, ending at 512 + 1024 = 1536, which fits the file.
  if (header.totalLength != fileLength || header.imageEnd < kContainerHeaderBytes) return std::nullopt;
  const std::uint32_t length = header.imageEnd - kContainerHeaderBytes;
  if (kContainerHeaderBytes + std::uint64_t{PayloadUnits(length)} * kContainerUnitBytes > fileLength)
    return std::nullopt;
  return length;
}

std::optional<std::uint32_t> ReadContainerHeader(std::istream& file) {
  std::array<std::uint8_t, kContainerHeaderBytes> header{};
  if (!file.seekg(0, std::ios::end)) return std::nullopt;
  const std::streamoff fileLength = file.tellg();
  // A file shorter than 512 bytes fails the exact read.
  if (fileLength < 0 || !file.seekg(0) || !ReadExactly(file, header.data(), header.size())) return std::nullopt;
  const auto decoded = DecodeContainerHeader(header.data());
  if (!decoded) return std::nullopt;
  return PayloadLength(*decoded, static_cast<std::uint64_t>(fileLength));
}

bool DecodePayload(std::istream& file, std::uint32_t payloadLength, std::vector<std::uint8_t>& image) {
  const std::size_t units = PayloadUnits(payloadLength);
  image.assign(units * kContainerUnitImageBytes, 0);
  // Clears the flags left by earlier reads, so the seek to the payload is not refused.
  file.clear();
  if (!file.seekg(static_cast<std::streamoff>(kContainerHeaderBytes))) return false;
  std::vector<std::uint8_t> chunk(kContainerReadChunk);
  // Each 16384-byte chunk holds 32 units; the last read takes only the units that are left.
  constexpr std::size_t kChunkUnits = kContainerReadChunk / kContainerUnitBytes;
  for (std::size_t done = 0; done < units;) {
    const std::size_t n = std::min(kChunkUnits, units - done);
    if (!ReadExactly(file, chunk.data(), n * kContainerUnitBytes) ||
        !DecodeUnits(chunk.data(), n, image.data() + done * kContainerUnitImageBytes))
      return false;
    done += n;
  }
  return true;
}

std::vector<std::uint8_t> BuildContainer(std::span<const std::uint8_t> image) {
  // Example: a 600-byte image needs 2 units, so the total is 512 + 1024 = 1536. The header states
  // that value for both numbers, which makes L = 1024.
  const std::size_t units = (image.size() + kContainerUnitImageBytes - 1) / kContainerUnitImageBytes;
  const std::uint64_t total = kContainerHeaderBytes + std::uint64_t{units} * kContainerUnitBytes;
  if (units == 0 || total > 0xFFFFFFFFu) return {};
  std::vector<std::uint8_t> file(static_cast<std::size_t>(total));

  std::array<std::uint8_t, kContainerPlainBytes> plain{};
  PutBigEndianAt(plain.data(), static_cast<std::uint32_t>(total), 16, 32, 48, 64);
  PutBigEndianAt(plain.data(), static_cast<std::uint32_t>(total), 80, 96, 112, 128);   // the image runs to the end
  ScrambleBlock(plain.data(), file.data());
  plain.fill(0);
  ScrambleBlock(plain.data(), file.data() + kContainerBlockBytes);

  std::uint8_t* out = file.data() + kContainerHeaderBytes;
  // The loop makes two blocks per unit. Blocks past the end of the image stay all zeros, such as
  // the one at offset 750 for a 600-byte image.
  for (std::size_t offset = 0; offset < units * kContainerUnitImageBytes; offset += kContainerPlainBytes) {
    plain.fill(0);
    if (offset < image.size())
      std::copy_n(image.data() + offset, std::min(kContainerPlainBytes, image.size() - offset), plain.data());
    ScrambleBlock(plain.data(), out);
    out += kContainerBlockBytes;
  }
  return file;
}
