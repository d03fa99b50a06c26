// The bulk-pipe packets and the upload, over a scripted player.
#include <gtest/gtest.h>

#include <map>

#include "TestUtil.h"
#include "device/BulkProtocol.h"

namespace {

// The far end of the two pipes: records what reaches it and answers as a
// player's firmware does; a test may tamper with the data answers or close a pipe.
class CScriptedPlayer : public IBulkTransport {
 public:
  // Closing packetPipe makes SendPacket fail before the packet is recorded. Closing answerPipe
  // makes ReceivePacket fail.
  bool packetPipe = true;   // PIPE01
  bool answerPipe = true;   // PIPE00
  // Runs on the copied echo before bytes 0..3 are overwritten by the sum. The sum then matches the
  // tampered payload, so only a byte-by-byte comparison with the sent piece can catch the change.
  std::function<void(BulkPacket&)> tamperEcho;   // before the sum is taken
  // Starting value of the sum, so a nonzero value shifts the reported sum while the echoed payload
  // stays right.
  std::uint32_t sumError = 0;
  std::string name = "Corvan T10";
  std::string version = "v1.05";
  std::uint8_t variant = 0;
  std::vector<BulkPacket> sent;

  bool SendPacket(const BulkPacket& packet) override {
    if (!packetPipe) return false;
    sent.push_back(packet);
    // The answer is computed when the packet is sent and held in pending_. A receive therefore
    // returns the answer to the latest packet, or all zeros if nothing was sent yet.
    pending_ = AnswerTo(packet);
    return true;
  }

  bool ReceivePacket(BulkPacket& answer) override {
    if (!answerPipe) return false;
    answer = pending_;
    return true;
  }

  std::vector<std::uint32_t> Commands() const {
    std::vector<std::uint32_t> commands;
    // Reads bytes 0..3 little-endian. A start packet, with byte 0 = 0 and bytes 2..3 = 0xFF, gives
    // 0xFFFF0000 (kStart). The byte 3 cast keeps the shift by 24 unsigned.
    for (const auto& p : sent) commands.push_back(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24);
    return commands;
  }

 private:
  BulkPacket AnswerTo(const BulkPacket& packet) {
    BulkPacket answer{};
    const std::uint8_t command = packet[0];
    // A data packet is echoed with bytes 0..3 replaced by the little-endian sum of payload bytes
    // 4..63. A piece of 60 zeros sums to 0, so its echo is all zeros, the same as a default
    // answer.
    if (command == 1) {
      answer = packet;
      if (tamperEcho) tamperEcho(answer);
      std::uint32_t sum = sumError;
      for (std::size_t i = 4; i < 64; ++i) sum += answer[i];
      for (int i = 0; i < 4; ++i) answer[i] = static_cast<std::uint8_t>(sum >> (8 * i));
    } else if (command == 3 || command == 4) {
      // Name and version answers carry up to 64 text bytes with zeros after them. A longer text
      // fills the packet with no terminator.
      const std::string& text = command == 3 ? name : version;
      std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 64), answer.begin());
    } else if (command == 5) {
      answer[0] = variant;
    }
    return answer;
  }

  BulkPacket pending_{};
};

// Command words as Commands() decodes them: the command in the low byte and 0xFFFF in the top two
// bytes.
constexpr std::uint32_t kStart = 0xFFFF0000, kData = 0xFFFF0001, kEnd = 0xFFFF0002;

// A packet that is zero except at the listed offsets, so each expected layout names only its
// meaningful bytes.
BulkPacket Bytes(const std::map<std::size_t, std::uint8_t>& nonZero) {
  BulkPacket packet{};
  for (const auto& [at, value] : nonZero) packet[at] = value;
  return packet;
}

// Letters cycling with period 53 from 'A'. No byte is zero, so padding stays distinguishable from
// file data.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + i % 53);
  return bytes;
}

// Runs the upload with the default markers and a stop flag that is never set.
int Upload(CScriptedPlayer& player, const std::string& path, const BulkUploadProgress& progress = {}) {
  std::atomic<bool> stop{false};
  return SendBulkFile(player, path, kDefaultBulkMarkers, progress, stop);
}

}  // namespace

TEST(BulkProtocol, PacketBytes) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  struct Case {
    const char* what;
    BulkPacket packet;
    BulkPacket expected;
  } cases[] = {
      {"start, 120 bytes in 3 packets", MakeBulkStart({0xA7, 0x11223344}, 120),
       Bytes({{2, 0xFF}, {3, 0xFF}, {4, 0xA7}, {5, 0x44}, {6, 0x33}, {7, 0x22}, {8, 0x11}, {9, 120}, {13, 3}})},
      {"start, every byte of size and count", MakeBulkStart({0, 0}, 0x01020304),
       Bytes({{2, 0xFF}, {3, 0xFF}, {9, 4}, {10, 3}, {11, 2}, {12, 1}, {13, 0xDA}, {14, 0x4C}, {15, 0x04}})},
      {"data, short piece padded", MakeBulkData(abc, 3), Bytes({{0, 1}, {2, 0xFF}, {3, 0xFF}, {4, 'a'}, {5, 'b'}, {6, 'c'}})},
      {"end", MakeBulkCommand(BulkCommand::EndUpload), Bytes({{0, 2}, {2, 0xFF}, {3, 0xFF}})},
      {"name", MakeBulkCommand(BulkCommand::Name), Bytes({{0, 3}, {2, 0xFF}, {3, 0xFF}})},
      {"version", MakeBulkCommand(BulkCommand::Version), Bytes({{0, 4}, {2, 0xFF}, {3, 0xFF}})},
      {"variant", MakeBulkCommand(BulkCommand::Variant), Bytes({{0, 5}, {2, 0xFF}, {3, 0xFF}})},
  };
  // Start layout: marker byte at 4, marker word at 5..8, size at 9..12 and count from 13, all
  // little-endian. For size 0x01020304 = 16909060 the count is 16909060/60 + 1 = 281818 =
  // 0x044CDA.
  for (const auto& c : cases) EXPECT_EQ(c.packet, c.expected) << c.what;

  const std::pair<std::uint32_t, std::uint32_t> counts[] = {{0, 1}, {59, 1}, {60, 2}, {120, 3}, {121, 3}};
  // The count is size/60 + 1, not a rounded-up division. An exact multiple therefore counts one
  // more: 120 gives 3, and 0 gives 1.
  for (const auto& [size, count] : counts) EXPECT_EQ(BulkPacketCount(size), count) << size;
}

TEST(BulkProtocol, UploadOutcomes) {
  enum class Fault { None, BadEcho, BadSum, NoAnswers, NoPipes };
  struct Case {
    const char* what;
    std::string file;   // empty name: no such file
    std::size_t size;
    Fault fault;
    int result;
    std::vector<std::uint32_t> commands;
  } cases[] = {
      {"120 bytes: the third pass finds all sent", "f", 120, Fault::None, 1, {kStart, kData, kData, kEnd}},
      {"empty file", "f", 0, Fault::None, 1, {kStart, kEnd}},
      {"one echoed byte wrong", "f", 120, Fault::BadEcho, 0, {kStart, kData}},
      {"wrong sum", "f", 120, Fault::BadSum, 0, {kStart, kData}},
      // A zeroed answer would pass both checks for a piece of zeros: the missing answer must fail it.
      {"no answer pipe, zero piece", "zeros", 60, Fault::NoAnswers, 0, {kStart, kData}},
      {"no pipes", "zeros", 60, Fault::NoPipes, 0, {}},
      {"no such file", "", 0, Fault::None, 0, {}},
  };
  for (const auto& c : cases) {
    testutil::TempDir dir;
    // An empty name means the path is never written, so the upload meets a missing file.
    const std::string path = dir / (c.file.empty() ? "missing" : c.file);
    // The "zeros" files make each piece all zeros, whose correct echo equals a zeroed default
    // answer.
    if (!c.file.empty()) testutil::WriteFile(path, c.file == "zeros" ? std::string(c.size, '\0') : Pattern(c.size));
    CScriptedPlayer player;
    // Flips one payload bit (byte 30) in the echo. The upload must stop after the first data
    // packet without sending the end packet.
    if (c.fault == Fault::BadEcho) player.tamperEcho = [](BulkPacket& a) { a[30] ^= 0x10; };
    if (c.fault == Fault::BadSum) player.sumError = 1;
    // With both pipes closed the start packet already fails, so nothing is recorded.
    player.answerPipe = c.fault != Fault::NoAnswers && c.fault != Fault::NoPipes;
    player.packetPipe = c.fault != Fault::NoPipes;
    EXPECT_EQ(Upload(player, path), c.result) << c.what;
    EXPECT_EQ(player.Commands(), c.commands) << c.what;
  }
}

TEST(BulkProtocol, UploadSendsTheFileAndReportsEachConfirmedPiece) {
  testutil::TempDir dir;
  const std::string file = Pattern(121);
  testutil::WriteFile(dir / "fw", file);
  CScriptedPlayer player;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
  // Progress is reported as (file size, bytes confirmed so far) after each echoed piece: 60, 120,
  // then 121.
  ASSERT_EQ(Upload(player, dir / "fw", [&](std::uint32_t size, std::uint32_t sent) { progress.emplace_back(size, sent); }), 1);

  EXPECT_EQ(progress, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{121, 60}, {121, 120}, {121, 121}}));
  // The start packet, three data packets (60 + 60 + 1 bytes) and the end packet.
  ASSERT_EQ(player.sent.size(), 5u);
  EXPECT_EQ(player.sent[0], MakeBulkStart(kDefaultBulkMarkers, 121));
  std::string data;
  // Bytes 4..63 of each data packet are its payload. Three pieces hold 180 bytes, so 59 zeros
  // follow the 121 file bytes.
  for (std::size_t i = 1; i <= 3; ++i) data.append(player.sent[i].begin() + 4, player.sent[i].end());
  EXPECT_EQ(data, file + std::string(59, '\0'));   // the last piece is padded with zeros
}

TEST(BulkProtocol, StopBetweenPiecesEndsWithoutTheEndPacket) {
  testutil::TempDir dir;
  testutil::WriteFile(dir / "fw", Pattern(180));
  CScriptedPlayer player;
  std::atomic<bool> stop{false};
  // The callback sets stop after the first confirmed piece of three. The upload returns 0 with no
  // further data and no end packet.
  EXPECT_EQ(SendBulkFile(player, dir / "fw", kDefaultBulkMarkers, [&](std::uint32_t, std::uint32_t) { stop = true; }, stop), 0);
  EXPECT_EQ(player.Commands(), (std::vector<std::uint32_t>{kStart, kData}));
}

TEST(BulkProtocol, Queries) {
  CScriptedPlayer player;
  player.variant = 200;
  EXPECT_EQ(QueryBulkText(player, BulkCommand::Name), "Corvan T10");
  EXPECT_EQ(QueryBulkText(player, BulkCommand::Version), "v1.05");
  EXPECT_EQ(QueryBulkVariant(player), 200);
  player.name = std::string(70, 'n');   // no terminator inside the packet
  EXPECT_EQ(QueryBulkText(player, BulkCommand::Name), std::string(64, 'n'));

  player.answerPipe = false;
  // With answers failing, the text query gives an empty string and the variant query gives 0.
  EXPECT_EQ(QueryBulkText(player, BulkCommand::Name), "");
  EXPECT_EQ(QueryBulkVariant(player), 0);
}

TEST(BulkProtocol, MarkerSettings) {
  struct Case {
    const char* text;
    std::uint32_t max;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"0x5A", 0xFF, 0x5A},      {"0X7f", 0xFF, 0x7F},          {"90", 0xFF, 90},
      {"256", 0xFF, std::nullopt}, {"0x", 0xFF, std::nullopt},    {"-1", 0xFF, std::nullopt},
      {" 5", 0xFF, std::nullopt},  {"12a", 0xFF, std::nullopt},   {"010", 0xFF, 10},   // never octal
      {"4294967295", 0xFFFFFFFF, 0xFFFFFFFF}, {"4294967296", 0xFFFFFFFF, std::nullopt},
      {"0x100000000", 0xFFFFFFFF, std::nullopt},
  };
  // Only plain decimal or 0x/0X hex is accepted, with no sign, space or trailing text, up to max.
  // 4294967296 is rejected rather than wrapped.
  for (const auto& c : cases) EXPECT_EQ(ParseBulkSettingNumber(c.text, c.max), c.value) << c.text;

  testutil::ScopedEnv byte(kBulkMarkerByteSetting, "0x7E");
  testutil::ScopedEnv word(kBulkMarkerWordSetting, "not a number");
  const BulkMarkers markers = BulkMarkersFromSettings();
  EXPECT_EQ(markers.byte, 0x7E);
  // Each setting is parsed on its own: the unparsable word falls back to the default while the
  // byte still takes 0x7E.
  EXPECT_EQ(markers.word, kDefaultBulkMarkers.word);
}
