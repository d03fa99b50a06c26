// The device-I/O port: the libusb backend on a machine without players, and
// the simulated router with its bulk-pipe players.
#include <gtest/gtest.h>

#include "platform/DeviceIo.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"

namespace {

// Interface classes for ListInterfaces: the simulated router lists its bulk players only under the
// first one, matched in any letter case, and lists nothing under the second.
constexpr const char* kBulkClass = "{C3BEC30B-D08D-4F51-9C58-8062D04A49C5}";
constexpr const char* kOtherClass = "{6F1D2A40-3B5C-4E7D-8A9F-0B1C2D3E4F50}";

using Packet = std::array<std::uint8_t, 64>;

// Builds a 64-byte packet with the command in byte 0 and 0xFF in bytes 2 and 3, the rest zero;
// Command(3) is answered with the player's name.
Packet Command(std::uint8_t low) {
  return Packet{low, 0, 0xFF, 0xFF};
}

// One packet to PIPE01 and its answer from PIPE00, as raw handle calls.
std::optional<Packet> Exchange(IDeviceHandle& packets, IDeviceHandle& answers, const Packet& packet) {
  Packet answer{};
  std::size_t done = 0;
  // Each step must move all 64 bytes, so a short count fails the exchange just as a refused call
  // does.
  if (!packets.Write(packet.data(), packet.size(), done) || done != packet.size()) return std::nullopt;
  if (!answers.Read(answer.data(), answer.size(), done) || done != answer.size()) return std::nullopt;
  return answer;
}

}  // namespace

// With no players attached every lookup is empty, and every open fails: a player path, its two
// pipe paths, a device-name path, the empty string and a bare port name.
TEST(LibusbDeviceIo, WithoutPlayersNothingListsAndNothingOpens) {
  auto io = CreateLinuxDeviceIo();
  EXPECT_TRUE(io->ListInterfaces(kBulkClass).empty());
  EXPECT_TRUE(io->ListInterfaces(kOtherClass).empty());
  const std::string player = std::string("\\\\?\\usb#vid_4102&pid_1001#1-2#") + kBulkClass;
  for (const std::string& path : {player, player + "\\PIPE00", player + "\\PIPE01", std::string("\\\\.\\OVXFTR0"),
                                  std::string(), std::string("1-2")})
    EXPECT_EQ(io->Open(path), nullptr) << path;
}

TEST(SimDeviceIo, RoutesToTheBulkPlayersOfTheWorld) {
  auto world = ParseWorld(R"({"bulkPlayers": [{"id": "a", "name": "Player A"},
                                              {"id": "b", "plugged": false}]})",
                          "/tmp/device-io.json");
  // The board holds the plugged state, and the router shares it, so SetPlugged below changes what
  // the router lists and opens.
  auto board = std::make_shared<CSimDeviceBoard>(*world);
  auto io = CreateSimDeviceIo(*world, board);

  EXPECT_TRUE(io->ListInterfaces(kOtherClass).empty());
  const auto paths = io->ListInterfaces("{c3bec30b-d08d-4f51-9c58-8062d04a49c5}");   // any case
  ASSERT_EQ(paths.size(), 1u) << "the unplugged player is not listed";
  const std::string path = paths[0];

  // Pipe suffixes match in any case, so pipe00 opens like PIPE01, but only those two pipes exist.
  auto device = io->Open(path);
  auto answers = io->Open(path + "\\pipe00");
  auto packets = io->Open(path + "\\PIPE01");
  ASSERT_TRUE(device && answers && packets);
  EXPECT_EQ(io->Open(path + "\\PIPE02"), nullptr);
  std::size_t done = 0;
  // The device handle answers no control code, and the packet pipe refuses anything shorter than a
  // whole packet.
  EXPECT_FALSE(device->Control(0x222000, nullptr, 0, nullptr, 0, done));
  EXPECT_FALSE(packets->Write("short", 5, done)) << "whole packets only";

  const auto name = Exchange(*packets, *answers, Command(3));
  ASSERT_TRUE(name);
  // The answer starts with the world's name for the player, ended by a zero byte.
  EXPECT_STREQ(reinterpret_cast<const char*>(name->data()), "Player A");

  // Unplugging hides the player from both listing and opening.
  board->SetPlugged("a", false);
  EXPECT_TRUE(io->ListInterfaces(kBulkClass).empty());
  EXPECT_EQ(io->Open(path), nullptr);
  board->SetPlugged("a", true);
  EXPECT_FALSE(Exchange(*packets, *answers, Command(3))) << "handles from before the removal stay dead";
  // Pipes opened again after the player is plugged back exchange packets normally.
  auto freshPackets = io->Open(path + "\\PIPE01");
  auto freshAnswers = io->Open(path + "\\PIPE00");
  EXPECT_TRUE(Exchange(*freshPackets, *freshAnswers, Command(3)));
}

TEST(SimDeviceIo, BadBulkPlayerEntryNamesTheWorld) {
  // The bad entry is refused when the router is created, not when the world is parsed.
  auto world = ParseWorld(R"({"bulkPlayers": [{"id": "a", "variant": 300}]})", "/tmp/bad-world.json");
  auto board = std::make_shared<CSimDeviceBoard>(*world);
  EXPECT_THROW(CreateSimDeviceIo(*world, board), WorldError);
}
