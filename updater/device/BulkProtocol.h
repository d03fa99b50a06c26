#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The packets of the bulk-pipe players: 64 bytes each way, little-endian,
// unaligned fields, bytes not named are 0. Free of Qt and of the device port:
// the exchanges run over an IBulkTransport.

inline constexpr std::size_t kBulkPacketSize = 64;
inline constexpr std::size_t kBulkPieceSize = 60;   // file bytes carried by one data packet

using BulkPacket = std::array<std::uint8_t, kBulkPacketSize>;

enum class BulkCommand : std::uint32_t {
  StartUpload = 0xFFFF0000,
  Data = 0xFFFF0001,
  EndUpload = 0xFFFF0002,
  Name = 0xFFFF0003,
  Version = 0xFFFF0004,
  Variant = 0xFFFF0005,
};

// The start packet's marker values, which the player's upload firmware checks.
struct BulkMarkers {
  std::uint8_t byte = 0;
  std::uint32_t word = 0;
};
inline constexpr BulkMarkers kDefaultBulkMarkers{0x5A, 0x1F2E3D4C};
inline constexpr const char* kBulkMarkerByteSetting = "CORVAN_BULK_MARKER_BYTE";
inline constexpr const char* kBulkMarkerWordSetting = "CORVAN_BULK_MARKER_WORD";

// "0x5A" (hex) or "90" (decimal), nothing else; empty when not a number up to `max`.
std::optional<std::uint32_t> ParseBulkSettingNumber(const std::string& text, std::uint32_t max);
// The defaults with the settings that parse laid over them.
BulkMarkers BulkMarkersFromSettings();

std::uint32_t BulkPacketCount(std::uint32_t fileSize);   // size / 60 + 1, as the start packet states it
BulkPacket MakeBulkCommand(BulkCommand command);
BulkPacket MakeBulkStart(const BulkMarkers& markers, std::uint32_t fileSize);
BulkPacket MakeBulkData(const std::uint8_t* piece, std::size_t length);   // length up to 60

// A data answer confirms its packet when its first word is the sum of its 60
// data bytes and those bytes are the ones sent.
bool BulkEchoConfirms(const BulkPacket& sent, const BulkPacket& answer);
// The NUL-terminated text from byte 0; all 64 bytes when no NUL ends it.
std::string BulkAnswerText(const BulkPacket& answer);

// The two pipes of a player: packets go to PIPE01, answers come from PIPE00.
class IBulkTransport {
 public:
  virtual ~IBulkTransport() = default;
  // False when the pipe is not open or the whole packet did not go through.
  virtual bool SendPacket(const BulkPacket& packet) = 0;
  virtual bool ReceivePacket(BulkPacket& answer) = 0;
};

// Sends a packet and reads its answer into `answer`, zeroed first. True only
// when both went through whole; with a missing pipe nothing is exchanged.
bool ExchangeBulkPacket(IBulkTransport& transport, const BulkPacket& packet, BulkPacket& answer);

std::string QueryBulkText(IBulkTransport& transport, BulkCommand command);   // Name or Version; empty on failure
int QueryBulkVariant(IBulkTransport& transport);                             // 0..255; 0 on failure

// (file size, bytes sent so far), after every piece the player confirmed.
using BulkUploadProgress = std::function<void(std::uint32_t fileSize, std::uint32_t sent)>;

// Start packet, 60-byte pieces each confirmed by its echo, end packet.
// 1 when the upload reached its end packet; 0 when the file cannot be read
// whole, an exchange or an echo check fails, or `stop` is set between pieces.
int SendBulkFile(IBulkTransport& transport, const std::string& path, const BulkMarkers& markers,
                 const BulkUploadProgress& progress, const std::atomic<bool>& stop);
