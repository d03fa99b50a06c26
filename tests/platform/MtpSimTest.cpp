// The simulated MTP players: what the world says of them, and their storage as a host folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestUtil.h"
#include "platform/MediaDevices.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"

namespace fs = std::filesystem;

namespace {

// The single listed device, or null when the listing fails or holds zero or several devices.
std::shared_ptr<IMediaDevice> Only(IMediaDeviceManager& devices) {
  auto list = devices.EnumerateDevices();
  return list && list->size() == 1 ? list->front() : nullptr;
}

TEST(MtpSim, PlayersOfTheWorld) {
  testutil::TempDir dir;
  fs::create_directory(dir / "p");
  // Player a is plugged and has a folder; b starts unplugged and names a folder that does not
  // exist. Folders are resolved relative to the world file.
  auto world = ParseWorld(R"({"mtpPlayers": [
      {"id": "a", "name": "A", "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#1", "firmwareVersion": "1.0",
       "storageFolder": "p"},
      {"id": "b", "plugged": false, "storageFolder": "missing"}]})",
                          dir / "world.json");
  auto board = std::make_shared<CSimDeviceBoard>(*world);
  auto devices = CreateSimMediaDevices(*world, board);
  ASSERT_TRUE(devices->Connect());

  auto a = Only(*devices);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name(), "A");
  EXPECT_EQ(a->CanonicalName(), "\\\\?\\usb#vid_4102&pid_1113#1");
  EXPECT_EQ(a->Property(kPropDeviceFirmwareVersion), "1.0");
  EXPECT_EQ(a->Property(kPropDeviceModelName), std::nullopt);   // absent: the read fails
  auto globals = a->FirstStorage()->Globals();
  ASSERT_NE(globals, nullptr);
  EXPECT_TRUE(globals->TotalSize() && globals->TotalFree());   // from the host file system

  // After the swap, the held object for a fails its reads, and b becomes the only listed device.
  board->SetPlugged("a", false);
  board->SetPlugged("b", true);
  EXPECT_EQ(a->Name(), std::nullopt);   // a device object outlives its player
  auto b = Only(*devices);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FirstStorage(), nullptr);   // its folder does not exist: no storage
}

TEST(MtpSim, ABadSectionIsAWorldError) {
  // A size given as text fails when the devices are created, even with no board.
  auto world = ParseWorld(R"({"mtpPlayers": [{"id": "a", "totalBytes": "big"}]})", "/tmp/w.json");
  EXPECT_THROW(CreateSimMediaDevices(*world, nullptr), WorldError);
}

TEST(MtpSim, StorageKeepsToItsFolder) {
  testutil::TempDir dir;
  fs::create_directories(dir / "p/Music");
  testutil::WriteFile(dir / "secret", "outside");
  auto world = ParseWorld(R"({"mtpPlayers": [{"id": "a", "storageFolder": "p"}]})", dir / "world.json");
  // Without a board, the one player is listed.
  auto devices = CreateSimMediaDevices(*world, nullptr);
  auto root = Only(*devices)->FirstStorage();
  ASSERT_NE(root, nullptr);

  // Each name that is empty, a dot entry, climbs out, holds a backslash or equals the journal's
  // name is refused for lookup, for new folders and for new files, and the file outside is left as
  // it was.
  for (const char* name : {"", ".", "..", "../secret", "Music/..", "a\\b", kSimMtpJournal}) {
    EXPECT_EQ(root->ChildByName(name), nullptr) << name;
    EXPECT_EQ(root->InsertFolder(name), nullptr) << name;
    EXPECT_LT(root->InsertFile(dir / "secret", name, true), 0) << name;
  }
  EXPECT_EQ(testutil::ReadFile(dir / "secret"), "outside");

  EXPECT_EQ(root->InsertFolder("Music"), nullptr);   // exists already
  auto music = root->ChildByName("Music");
  ASSERT_NE(music, nullptr);
  // Setting 0 on a folder keeps its folder bit, while setting hidden on the root fails.
  EXPECT_EQ(music->SetAttributes(0), mdm::S_OK);
  EXPECT_EQ(music->Attributes(), kStorageAttrFolder);   // the kind bit is the folder's own
  EXPECT_EQ(root->SetAttributes(kStorageAttrHidden), mdm::E_FAIL);

  // The host file is copied in as song.mp3. A file's attributes are 0, and it takes no children; a
  // source that does not exist fails.
  ASSERT_EQ(music->InsertFile(dir / "secret", "song.mp3", false), mdm::S_OK);
  auto song = music->ChildByName("song.mp3");
  EXPECT_EQ(song->Attributes(), 0u);
  EXPECT_LT(song->InsertFile(dir / "secret", "x", true), 0);   // a file holds no children
  EXPECT_LT(music->InsertFile(dir / "nothing-here", "y", true), 0);

  // Formatting empties the folder, journal and all.
  ASSERT_EQ(root->Globals()->Initialize(kStorageInitBlocking), mdm::S_OK);
  EXPECT_TRUE(fs::is_empty(dir / "p"));
}

}  // namespace
