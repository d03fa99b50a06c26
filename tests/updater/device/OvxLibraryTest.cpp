// The library on the simulated driver: connections, descriptors, the player's
// files and folders, and the removal watcher of a numbered device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "LegacyTestSupport.h"

namespace {

using legacytest::LegacyWorld;
using legacytest::WaitUntil;

// Drives the Ovx device library against the simulated driver of the LegacyWorld fixture. Load sets
// up players from JSON, Ovx_OpenDevice picks a connection, and later calls work on the chosen
// player's drives, files, folders and FAT entries. The board can unplug players or switch on
// faults mid-test, which exercises the removal watcher of a numbered connection and the dead
// handles of an interface one. DeviceName returns "(none)" when the library call fails, so a
// failure shows up as a readable mismatch.
std::string DeviceName() {
  char name[64] = {};
  return Ovx_GetDeviceName(name, sizeof name) ? name : "(none)";
}

}  // namespace

TEST_F(LegacyWorld, OpenFindsNothingWithoutAPresentPlayer) {
  // Neither an empty world nor one whose players are all unplugged gives a connection, and both
  // handles stay closed.
  for (const char* players :
       {"[]", R"([{"id": "a", "plugged": false}, {"id": "b", "connection": 2, "plugged": false}])"}) {
    SCOPED_TRACE(players);
    Load(players);
    EXPECT_EQ(Ovx_OpenDevice(), 0);
    EXPECT_EQ(OvxConnectionKind(), 0);
    EXPECT_FALSE(OvxPrimaryOpen());
    EXPECT_FALSE(OvxSecondaryOpen());
    EXPECT_EQ(Ovx_NumDrives(), 0u);
  }
}

TEST_F(LegacyWorld, OpensThroughTheInterfaceFirstThenTheNumberedDevices) {
  struct Case {
    const char* players;
    int kind;
    const char* name;
  };
  // The cases show the order: an interface player wins over a numbered one listed before it, and
  // among numbered devices the one numbered 4 is opened although 9 comes first.
  const Case cases[] = {
      {R"([{"id": "i", "name": "Iface"}])", 1, "Iface"},
      {R"([{"id": "n", "connection": 2, "number": 7, "name": "Seven"}])", 2, "Seven"},
      {R"([{"id": "n", "connection": 2, "name": "Numbered"}, {"id": "i", "name": "Iface"}])", 1, "Iface"},
      {R"([{"id": "n9", "connection": 2, "number": 9, "name": "Nine"},
           {"id": "n4", "connection": 2, "number": 4, "name": "Four"}])", 2, "Four"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.players);
    Load(c.players);
    ASSERT_EQ(Ovx_OpenDevice(), 1);
    EXPECT_EQ(OvxConnectionKind(), c.kind);
    EXPECT_TRUE(OvxPrimaryOpen());
    EXPECT_TRUE(OvxSecondaryOpen());
    EXPECT_EQ(DeviceName(), c.name);
    char maker[4] = {};
    EXPECT_EQ(Ovx_GetManufacturerName(maker, sizeof maker), 0);   // "Corvan" does not fit: the driver refuses
  }
}

TEST_F(LegacyWorld, DescriptorsAreCutToTheBufferAndOversizedOnesNeverSent) {
  Load(R"([{"id": "p"}])");
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  std::uint8_t data[257];
  for (int i = 0; i < 257; ++i) data[i] = static_cast<std::uint8_t>(i + 1);

  // The command count taken before proves that the 257-byte descriptor is refused without any
  // command reaching the player.
  const int commands = players_->Commands("p");
  EXPECT_EQ(Ovx_SetDescriptor(9, 0, data, 257), 0);
  EXPECT_EQ(players_->Commands("p"), commands);
  ASSERT_EQ(Ovx_SetDescriptor(9, 0, data, 10), 1);

  std::uint8_t buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  // Asked for 4 bytes, the call copies 4 of the 10 stored and reports the full 10 in length; the
  // rest of the buffer keeps 0xEE.
  std::uint32_t length = 4;
  ASSERT_EQ(Ovx_GetDescriptor(9, 0, buffer, &length), 1);
  EXPECT_EQ(length, 10u);
  EXPECT_THAT(buffer, ::testing::ElementsAre(1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE));

  length = 4;
  EXPECT_EQ(Ovx_GetDescriptor(8, 0, buffer, &length), 0);   // no variant in this world
  EXPECT_EQ(length, 4u);
}

TEST_F(LegacyWorld, FilesAndFoldersLiveOnThePlayer) {
  Load(R"([{"id": "p", "drives": 2, "totalSpace": 4096, "freeSpace": 1000}])");
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  EXPECT_EQ(Ovx_NumDrives(), 2u);
  EXPECT_EQ(Ovx_TotalSpace(1), 4096u);
  EXPECT_EQ(Ovx_Create(0, "\\MISSING\\F.BIN", 0), 0);   // no such folder
  ASSERT_EQ(Ovx_MakeDir(0, "\\Music"), 1);
  // Paths compare without regard to case: the folder made as "\Music" takes the file under
  // "\music" and later opens as "\MUSIC".
  ASSERT_EQ(Ovx_Create(0, "\\music\\a.txt", 0), 1);
  ASSERT_EQ(Ovx_ResetTransferCount(), 1);
  EXPECT_EQ(Ovx_Write("hello world", 11), 11u);
  EXPECT_EQ(Ovx_GetTransferCount(), 11u);
  EXPECT_EQ(Ovx_Tell(), 11u);
  EXPECT_EQ(Ovx_Length(), 11u);
  ASSERT_EQ(Ovx_Seek(6), 1);
  char read[8] = {};
  // After seeking to 6 in the 11-byte file, a 7-byte read returns only the 5 bytes left.
  EXPECT_EQ(Ovx_Read(read, 7), 5u);
  EXPECT_STREQ(read, "world");
  EXPECT_NE(Ovx_GetDate(), 0u);
  EXPECT_EQ(Ovx_Close(), 1);
  // Free space drops from 1000 to 989 by the 11 bytes written.
  EXPECT_EQ(Ovx_FreeSpace(0), 989u);

  ASSERT_EQ(Ovx_OpenDir(0, "\\MUSIC"), 1);
  std::uint8_t entry[256];
  ASSERT_NE(Ovx_ReadDir(entry, 0), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(entry), "a.txt");
  EXPECT_EQ(Ovx_ReadDir(entry, 0), 0u);
  EXPECT_EQ(Ovx_CloseDir(), 1);

  EXPECT_EQ(Ovx_RemoveDir(0, "\\MUSIC"), 0);   // not empty
  EXPECT_EQ(Ovx_Delete(0, "\\MUSIC\\A.TXT"), 1);
  EXPECT_EQ(Ovx_RemoveDir(0, "\\MUSIC"), 1);
  ASSERT_EQ(Ovx_Create(0, "\\b", 0), 1);
  EXPECT_EQ(Ovx_Format(0), 1);
  EXPECT_EQ(Ovx_Open(0, "\\b", 0), 0);
}

TEST_F(LegacyWorld, ReadFatByNameGivesShortAndLongNames) {
  Load(R"([{"id": "p"}])");
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  ASSERT_EQ(Ovx_MakeDir(0, "\\EMPTY"), 1);
  ASSERT_EQ(Ovx_MakeDir(0, "\\SYSTEM"), 1);
  ASSERT_EQ(Ovx_Create(0, "\\SYSTEM\\firmware.image", 0), 1);
  ASSERT_EQ(Ovx_Close(), 1);

  OvxFatEntry* first = nullptr;
  OvxFatEntry* second = nullptr;
  // For one file the call hands back two entries that the caller releases with free: the first
  // with the uppercase name cut to eight and three characters and no next entry, the second with
  // the long name.
  ASSERT_EQ(Ovx_ReadFatByName("\\SYSTEM", &first, &second), 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->name, "FIRMWARE.IMA");
  EXPECT_STREQ(second->name, "firmware.image");
  EXPECT_EQ(first->clusterLow, 2);
  EXPECT_EQ(first->next, nullptr);
  std::free(first);
  std::free(second);

  // Status 3 stands for a missing folder; 6 covers a folder with no files and a driver that
  // refuses the FAT read, and the empty folder leaves both pointers null.
  EXPECT_EQ(Ovx_ReadFatByName("\\NOWHERE", &first, &second), 3);
  EXPECT_EQ(Ovx_ReadFatByName("\\EMPTY", &first, &second), 6);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  board_->SetFault("p", "refuse-fat", true);
  EXPECT_EQ(Ovx_ReadFatByName("\\SYSTEM", &first, &second), 6);
}

TEST_F(LegacyWorld, RemovalOfANumberedDeviceClosesBothHandlesAndCountsInTheTrace) {
  Load(R"([{"id": "n", "connection": 2, "number": 2}])");
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  ASSERT_EQ(OvxConnectionKind(), 2);
  // Closing does not close a numbered device's handles; only its removal does.
  Ovx_CloseDevice();   // the watcher owns the handles of a numbered device
  EXPECT_TRUE(OvxPrimaryOpen());

  board_->SetPlugged("n", false);
  // The watcher reacts to the unplug asynchronously, so the test polls until both handles close
  // and a trace line appears.
  ASSERT_TRUE(WaitUntil([] { return !OvxPrimaryOpen() && !OvxSecondaryOpen(); }));
  ASSERT_TRUE(WaitUntil([&] { return !Trace().empty(); }));
  // The trace line carries a negative count.
  EXPECT_THAT(Trace(), ::testing::MatchesRegex(" count -[0-9]+\r\n"));
  EXPECT_EQ(Ovx_NumDrives(), 0u);

  board_->SetPlugged("n", true);
  EXPECT_EQ(Ovx_OpenDevice(), 1);
  EXPECT_EQ(Ovx_NumDrives(), 1u);
}

// An interface connection has no watcher: a removed player just stops answering.
TEST_F(LegacyWorld, RemovalOfAnInterfacePlayerFailsLaterCalls) {
  Load(R"([{"id": "i"}])");
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  board_->SetPlugged("i", false);
  board_->SetPlugged("i", true);   // back again, but as a new device: the old handles stay dead
  // With no watcher, the handles remain marked open, yet calls through them fail and nothing is
  // traced.
  EXPECT_EQ(Ovx_NumDrives(), 0u);
  EXPECT_EQ(Ovx_Write("x", 1), 0u);
  EXPECT_TRUE(OvxPrimaryOpen());
  EXPECT_EQ(Trace(), "");
}
