// Fuzz target for the legacy firmware container: any bytes read as a
// container either fail cleanly or decode to an image that scrambles back to
// exactly the same file; any bytes scrambled as an image decode back to it;
// and a single changed byte of a scrambled block is always caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "device/LegacyContainer.h"

namespace {

// Caps the image that CheckRoundTrip builds at 64 KiB, so a long input does not make every run
// slow.
constexpr std::size_t kMaxImage = 64 * 1024;

// Aborting makes the fuzzer record the input as a crash whenever a property fails.
void Require(bool ok) {
  if (!ok) std::abort();
}

// Wraps the input in a binary stream, so the container functions read it as they would read a
// file.
std::istringstream AsFile(std::span<const std::uint8_t> bytes) {
  return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
}

void CheckReadAsContainer(std::span<const std::uint8_t> bytes) {
  auto file = AsFile(bytes);
  const auto length = ReadContainerHeader(file);
  if (!length) return;
  // A header that reads must not promise more units than the input holds: the header plus the unit
  // count times the unit size.
  Require(bytes.size() >= kContainerHeaderBytes + PayloadUnits(*length) * kContainerUnitBytes);
  std::vector<std::uint8_t> image;
  if (!DecodePayload(file, *length, image)) return;
  // A successful decode yields exactly the unit count times the image bytes per unit.
  Require(image.size() == PayloadUnits(*length) * kContainerUnitImageBytes);
  std::uint8_t block[kContainerBlockBytes];
  // Scrambling each plain block of the decoded image again must give back the matching scrambled
  // block of the input byte for byte, so decoding loses nothing.
  for (std::size_t b = 0; b * kContainerPlainBytes < image.size(); ++b) {
    ScrambleBlock(image.data() + b * kContainerPlainBytes, block);
    const std::uint8_t* original = bytes.data() + kContainerHeaderBytes + b * kContainerBlockBytes;
    Require(std::equal(block, block + kContainerBlockBytes, original));
  }
}

void CheckRoundTrip(std::span<const std::uint8_t> bytes) {
  // The image is at most the first kMaxImage bytes of the input.
  const auto image = bytes.first(std::min(bytes.size(), kMaxImage));
  const std::vector<std::uint8_t> container = BuildContainer(image);
  // An empty image must build an empty container, and then nothing more is checked.
  Require(container.empty() == image.empty());
  if (image.empty()) return;
  auto file = AsFile(container);
  const auto length = ReadContainerHeader(file);
  Require(length.has_value());
  std::vector<std::uint8_t> decoded;
  Require(DecodePayload(file, *length, decoded));
  // Decoding pads to whole units: the output is at least the image and less than one unit longer,
  // and the padding after the image is all zeros.
  Require(decoded.size() >= image.size() && decoded.size() - image.size() < kContainerUnitImageBytes);
  Require(std::equal(image.begin(), image.end(), decoded.begin()));
  Require(std::all_of(decoded.begin() + static_cast<std::ptrdiff_t>(image.size()), decoded.end(),
                      [](std::uint8_t b) { return b == 0; }));
}

// Builds one plain block from the leading input bytes, zero-filled when the input is short, and
// checks that it survives scrambling and descrambling.
void CheckBlockDamage(std::span<const std::uint8_t> bytes) {
  std::uint8_t plain[kContainerPlainBytes] = {};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kContainerPlainBytes), plain);
  std::uint8_t block[kContainerBlockBytes], back[kContainerPlainBytes];
  ScrambleBlock(plain, block);
  Require(DescrambleBlock(block, back) && std::equal(plain, plain + kContainerPlainBytes, back));
  if (bytes.size() < 2) return;
  // bytes[0] picks the position and bytes[1] the amount; after any such change, descrambling must
  // report failure.
  const std::size_t at = bytes[0] % kContainerBlockBytes;
  const auto change = static_cast<std::uint8_t>(bytes[1] | 1);   // never 0: the byte really changes
  block[at] = static_cast<std::uint8_t>(block[at] + change);
  Require(!DescrambleBlock(block, back));
}

}  // namespace

// Runs all three checks on every input and always returns 0; a broken property aborts instead.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  CheckReadAsContainer(bytes);
  CheckRoundTrip(bytes);
  CheckBlockDamage(bytes);
  return 0;
}
