/*
 * Builds the 64-byte packets of the bulk-pipe players and runs their exchanges over an
 * IBulkTransport. Each packet opens with a command word; a start packet adds a marker byte at 4, a
 * marker word at 5, the file size at 9 and the packet count at 13, while a data packet carries up
 * to 60 file bytes from offset 4. SendBulkFile sends start, each piece checked against its echo,
 * then end, with markers from settings.
 */
#include "device/BulkProtocol.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>

#include "platform/HostFolders.h"
#include "platform/LittleEndian.h"

namespace {

constexpr std::size_t kDataOffset = 4;
constexpr std::size_t kMarkerByteOffset = 4;
constexpr std::size_t kMarkerWordOffset = 5;
constexpr std::size_t kFileSizeOffset = 9;
constexpr std::size_t kPacketCountOffset = 13;

bool IsDigits(const std::string& text, int base) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [base](unsigned char c) {
    return base == 16 ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
  });
}

std::uint32_t DataSum(const BulkPacket& packet) {
  // Sums the 60 bytes after the first word; the most is 60 × 255 = 15300, so the 32-bit total
  // never wraps.
  return std::accumulate(packet.begin() + kDataOffset, packet.end(), std::uint32_t{0});
}

// The size goes into a 32-bit field: larger files cannot be announced.
std::optional<std::uint32_t> UploadableSize(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

}  // namespace

std::optional<std::uint32_t> ParseBulkSettingNumber(const std::string& text, std::uint32_t max) {
  // Hex needs a character after the prefix: "0x" alone falls to decimal, where the 'x' fails the
  // digit test.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const int base = hex ? 16 : 10;
  // Ten digits at most keep stoull within 64 bits in either base, and the digit test leaves it
  // nothing to reject, so it cannot throw; then `max` bounds it: "0x5A" gives 90, "256" with max
  // 0xFF gives nothing.
  if (!IsDigits(digits, base) || digits.size() > 10) return std::nullopt;
  const unsigned long long value = std::stoull(digits, nullptr, base);
  if (value > max) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

BulkMarkers BulkMarkersFromSettings() {
  BulkMarkers markers = kDefaultBulkMarkers;
  // A text that does not parse, empty included, leaves the default in place.
  if (auto byte = ParseBulkSettingNumber(Setting(kBulkMarkerByteSetting, ""), 0xFF))
    markers.byte = static_cast<std::uint8_t>(*byte);
  if (auto word = ParseBulkSettingNumber(Setting(kBulkMarkerWordSetting, ""), 0xFFFFFFFF)) markers.word = *word;
  return markers;
}

std::uint32_t BulkPacketCount(std::uint32_t fileSize) {
  // One more than the full pieces: 130 bytes give 3 (60, 60, 10), and 120 also give 3 though two
  // pieces carry them all.
  return fileSize / kBulkPieceSize + 1;
}

BulkPacket MakeBulkCommand(BulkCommand command) {
  BulkPacket packet{};
  PutLe32(packet.data(), static_cast<std::uint32_t>(command));
  return packet;
}

BulkPacket MakeBulkStart(const BulkMarkers& markers, std::uint32_t fileSize) {
  BulkPacket packet = MakeBulkCommand(BulkCommand::StartUpload);
  packet[kMarkerByteOffset] = markers.byte;
  PutLe32(packet.data() + kMarkerWordOffset, markers.word);
  PutLe32(packet.data() + kFileSizeOffset, fileSize);
  PutLe32(packet.data() + kPacketCountOffset, BulkPacketCount(fileSize));
  return packet;
}

BulkPacket MakeBulkData(const std::uint8_t* piece, std::size_t length) {
  BulkPacket packet = MakeBulkCommand(BulkCommand::Data);
  std::copy_n(piece, std::min(length, kBulkPieceSize), packet.begin() + kDataOffset);
  return packet;
}

bool BulkEchoConfirms(const BulkPacket& sent, const BulkPacket& answer) {
  // The first word is checked against the answer's own sum; since the data must equal what was
  // sent, that sum is the sent data's as well.
  return GetLe32(answer.data()) == DataSum(answer) &&
         std::equal(sent.begin() + kDataOffset, sent.end(), answer.begin() + kDataOffset);
}

std::string BulkAnswerText(const BulkPacket& answer) {
  const auto end = std::find(answer.begin(), answer.end(), std::uint8_t{0});
  return std::string(answer.begin(), end);
}

bool ExchangeBulkPacket(IBulkTransport& transport, const BulkPacket& packet, BulkPacket& answer) {
  answer.fill(0);
  // No answer comes to a packet that was never sent: do not wait for one.
  return transport.SendPacket(packet) && transport.ReceivePacket(answer);
}

std::string QueryBulkText(IBulkTransport& transport, BulkCommand command) {
  BulkPacket answer;
  // The result goes unchecked: a failed exchange leaves the zeroed answer, whose byte 0 ends the
  // text at once, giving "".
  ExchangeBulkPacket(transport, MakeBulkCommand(command), answer);
  return BulkAnswerText(answer);
}

int QueryBulkVariant(IBulkTransport& transport) {
  BulkPacket answer;
  ExchangeBulkPacket(transport, MakeBulkCommand(BulkCommand::Variant), answer);
  return answer[0];
}

int SendBulkFile(IBulkTransport& transport, const std::string& path, const BulkMarkers& markers,
                 const BulkUploadProgress& progress, const std::atomic<bool>& stop) {
  const auto size = UploadableSize(path);
  std::ifstream file(path, std::ios::binary);
  if (!size || !file) return 0;

  BulkPacket answer;
  ExchangeBulkPacket(transport, MakeBulkStart(markers, *size), answer);   // its answer is not examined

  std::uint32_t sent = 0;
  const std::uint32_t count = BulkPacketCount(*size);
  // The `sent < *size` test stops the loop when the count is one more than the pieces; a 0-byte
  // file sends no data packet.
  for (std::uint32_t i = 0; i < count && sent < *size; ++i) {
    if (stop) return 0;
    std::array<std::uint8_t, kBulkPieceSize> piece{};
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(kBulkPieceSize, *size - sent));
    // A file that shrank under us must not be reported as uploaded.
    if (!file.read(reinterpret_cast<char*>(piece.data()), length)) return 0;
    const BulkPacket packet = MakeBulkData(piece.data(), length);
    // A failed exchange fails the piece even where a zeroed answer would pass
    // the checks (a piece of 60 zero bytes).
    if (!ExchangeBulkPacket(transport, packet, answer) || !BulkEchoConfirms(packet, answer)) return 0;
    sent += length;
    if (progress) progress(*size, sent);
  }

  ExchangeBulkPacket(transport, MakeBulkCommand(BulkCommand::EndUpload), answer);   // not examined either
  return 1;
}
