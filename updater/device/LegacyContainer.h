#pragma once
// The legacy players' firmware container: two scrambled header blocks, then
// 512-byte payload units that decode to 500 image bytes each. Plain standard
// C++: the updater, the scrambler tool and the fuzz target share it.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/ContainerTables.h"

inline constexpr std::size_t kContainerHeaderBytes = 512;
inline constexpr std::size_t kContainerUnitBytes = 512;
inline constexpr std::size_t kContainerUnitImageBytes = 500;
inline constexpr std::size_t kContainerReadChunk = 16384;

// 256 scrambled bytes to 250; false when the block sum or a group sum does
// not match (`out` then holds no meaningful bytes).
bool DescrambleBlock(const std::uint8_t* in, std::uint8_t* out);
// The exact inverse, as the maker's tool applies it: 250 bytes to 256.
void ScrambleBlock(const std::uint8_t* in, std::uint8_t* out);
// Whole 512-byte units to 500 bytes each; false at the first bad block.
bool DecodeUnits(const std::uint8_t* in, std::size_t units, std::uint8_t* out);

struct ContainerHeader {
  std::uint32_t totalLength = 0;   // the whole file, as the header states it
  std::uint32_t imageEnd = 0;      // file offset where the payload ends
};
// The 512 header bytes: block B must decode, block A carries the numbers.
std::optional<ContainerHeader> DecodeContainerHeader(const std::uint8_t* header);
// The payload length L when the header fits a file of `fileLength` bytes:
// the stated total is the real length, and every unit that L touches lies in the file.
std::optional<std::uint32_t> PayloadLength(const ContainerHeader& header, std::uint64_t fileLength);
inline std::size_t PayloadUnits(std::uint32_t payloadLength) {
  return (static_cast<std::size_t>(payloadLength) + kContainerUnitBytes - 1) / kContainerUnitBytes;
}

// L of a container read from the start of `file`; empty when the header is
// short, does not decode or does not fit the file.
std::optional<std::uint32_t> ReadContainerHeader(std::istream& file);
// Decodes the units covering L bytes from offset 512, read in 16384-byte
// chunks; `image` receives 500 bytes per unit. False on a short read or a bad block.
bool DecodePayload(std::istream& file, std::uint32_t payloadLength, std::vector<std::uint8_t>& image);

// The scrambler: the container of an image, zero-padded to whole units.
// Empty when the image is empty or the container would not fit 32-bit offsets.
std::vector<std::uint8_t> BuildContainer(std::span<const std::uint8_t> image);
