// The legacy firmware container: block scrambling, the header and the payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <optional>
#include <sstream>

#include "device/LegacyContainer.h"

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // Bytes shift by one more every 251 positions, so the pattern does not repeat every 256 bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::istringstream AsFile(const std::vector<std::uint8_t>& bytes) {
  // Binary string streams let the header and payload readers run without a file on disk.
  return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
}

std::array<std::uint8_t, kContainerBlockBytes> Scrambled(const std::vector<std::uint8_t>& plain) {
  std::array<std::uint8_t, kContainerBlockBytes> block{};
  // Scrambles kContainerPlainBytes plain bytes into one block of kContainerBlockBytes.
  ScrambleBlock(plain.data(), block.data());
  return block;
}

// Re-scrambles a changed plain header block A into a container.
void RewriteHeaderA(std::vector<std::uint8_t>& file, std::uint32_t total, std::uint32_t imageEnd) {
  std::vector<std::uint8_t> a(kContainerPlainBytes);
  // Each 32-bit value is stored big-endian, one byte every 16 bytes, with all other bytes zero.
  // For example, total 1536 = 0x600 puts 0x06 at offset 48.
  const std::size_t totalAt[] = {16, 32, 48, 64}, endAt[] = {80, 96, 112, 128};
  for (int i = 0; i < 4; ++i) {
    a[totalAt[i]] = static_cast<std::uint8_t>(total >> (24 - 8 * i));
    a[endAt[i]] = static_cast<std::uint8_t>(imageEnd >> (24 - 8 * i));
  }
  // Overwrites the first block of the file, which holds header block A.
  ScrambleBlock(a.data(), file.data());
}

}  // namespace

// The tables are format data: a changed rule makes every delivered container
// unreadable, so the scrambled form of a known block is pinned.
TEST(ContainerBlock, ScrambledZerosArePinned) {
  const auto block = Scrambled(std::vector<std::uint8_t>(kContainerPlainBytes, 0));
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 8),
            (std::vector<std::uint8_t>{0xC7, 0x8E, 0x70, 0x6B, 0xC6, 0x8F, 0xB3, 0x19}));
  // The last byte of a block is the low 8 bits of the sum of its first 255 bytes.
  EXPECT_EQ(block[255], static_cast<std::uint8_t>(std::accumulate(block.begin(), block.begin() + 255, 0u)));
}

TEST(ContainerBlock, DescramblesWhatWasScrambled) {
  for (const auto& plain : {std::vector<std::uint8_t>(kContainerPlainBytes, 0),
                            std::vector<std::uint8_t>(kContainerPlainBytes, 0xFF), Pattern(kContainerPlainBytes)}) {
    const auto block = Scrambled(plain);
    std::vector<std::uint8_t> back(kContainerPlainBytes);
    ASSERT_TRUE(DescrambleBlock(block.data(), back.data()));
    EXPECT_EQ(back, plain);
  }
}

TEST(ContainerBlock, RejectsABadBlockSumOrGroupSum) {
  const auto good = Scrambled(Pattern(kContainerPlainBytes));
  std::vector<std::uint8_t> out(kContainerPlainBytes);

  auto sumByte = good;   // only the block sum is wrong
  ++sumByte[255];
  EXPECT_FALSE(DescrambleBlock(sumByte.data(), out.data()));

  // Two bytes of one group changed so the block sum still matches: only the group sum can tell.
  auto group = good;
  ++group[3];
  --group[4];
  // The +1/-1 pair keeps the block sum valid, so the rejection must come from the group check.
  ASSERT_EQ(std::accumulate(group.begin(), group.begin() + 255, 0u) % 256, group[255]);
  EXPECT_FALSE(DescrambleBlock(group.data(), out.data()));
}

TEST(Container, ImageRoundTripsThroughTheFile) {
  // Sizes around a unit (500 image bytes) and a read chunk (32 units).
  for (std::size_t size : {std::size_t{1}, std::size_t{500}, std::size_t{501}, std::size_t{32 * 500 + 1}}) {
    SCOPED_TRACE(size);
    const auto image = Pattern(size);
    const auto file = BuildContainer(image);
    // Each unit holds 500 image bytes in a 512-byte block after a 512-byte header. For 501 bytes:
    // 2 units, a 1536-byte file, length 1024, and 1000 decoded bytes of which the last 499 are
    // zero.
    const std::size_t units = (size + 499) / 500;
    ASSERT_EQ(file.size(), 512 + units * 512);
    auto in = AsFile(file);
    const auto length = ReadContainerHeader(in);
    ASSERT_EQ(length, units * 512);
    std::vector<std::uint8_t> decoded;
    // Decoding continues from where the header read left the stream.
    ASSERT_TRUE(DecodePayload(in, *length, decoded));
    ASSERT_EQ(decoded.size(), units * 500);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), decoded.begin()));
    EXPECT_TRUE(std::all_of(decoded.begin() + static_cast<long>(size), decoded.end(), [](auto b) { return b == 0; }));
  }
  // An empty image builds nothing, not even a header.
  EXPECT_TRUE(BuildContainer({}).empty());
}

TEST(Container, HeaderMustFitTheFile) {
  const auto good = BuildContainer(Pattern(1000));   // 2 units: 1536 bytes
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    std::optional<std::uint32_t> length;
  };
  // The length is the image end minus the 512 header bytes, so an end of 1300 gives 788. The total
  // must equal the real file size, and offset 300 lies in the header's second block.
  const Case cases[] = {
      {"as built", [](auto&) {}, 1024},
      {"real length differs from the header", [](auto& f) { f.push_back(0); }, std::nullopt},
      {"file cut short", [](auto& f) { f.resize(1024); }, std::nullopt},
      {"fewer than 512 header bytes", [](auto& f) { f.resize(300); }, std::nullopt},
      {"image ends inside the header", [](auto& f) { RewriteHeaderA(f, 1536, 511); }, std::nullopt},
      {"payload runs past the file", [](auto& f) { RewriteHeaderA(f, 1536, 1537); }, std::nullopt},
      {"payload ends inside the last unit", [](auto& f) { RewriteHeaderA(f, 1536, 1300); }, 788},
      {"header block B damaged", [](auto& f) { ++f[300]; }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = good;
    c.change(file);
    auto in = AsFile(file);
    EXPECT_EQ(ReadContainerHeader(in), c.length);
  }
}

TEST(Container, PayloadFailsAtADamagedUnit) {
  auto file = BuildContainer(Pattern(40 * 500));   // more than one read chunk
  // Offset 517 lies in the first payload unit. With 40 units the last unit sits past the first
  // 32-unit read chunk.
  for (std::size_t at : {std::size_t{512 + 5}, file.size() - 1}) {   // first unit, last unit
    auto damaged = file;
    ++damaged[at];
    auto in = AsFile(damaged);
    std::vector<std::uint8_t> decoded;
    EXPECT_FALSE(DecodePayload(in, 40 * 512, decoded)) << at;
  }
}
