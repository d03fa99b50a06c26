// The MTP client over the simulated players: finding the player, its storage,
// folders, copies and firmware objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "TestUtil.h"
#include "device/WmdmClient.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"
#include "shell/OsKind.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Tests CWmdmClient over simulated MTP players described as JSON. Load creates each player's
// storage folder, rebuilds the world, device board and device manager, and connects a fresh
// client. Find runs FindPlayer with the supported list and fills the fixture's output fields.
// Storage maps a player and relative path into its folder, and Journal reads the record the
// simulation keeps there, so tests check effects on disk as well as return codes. A player must
// have been found before the storage, folder and copy calls succeed.
constexpr const char* kPhone = "\\\\?\\usb#vid_04e8&pid_6860#R58M";
// Both of these use vendor 4102 and match entries of supported_, while the phone's ids do not.
constexpr const char* kZ30 = "\\\\?\\usb#vid_4102&pid_1113#0001";
constexpr const char* kK50 = "\\\\?\\usb#vid_4102&pid_2101#0002";

// firmwareVersion is only set when a version is given, so a null version makes a player that
// reports none.
json Player(const std::string& id, const std::string& canonical, const char* version) {
  json p = {{"id", id}, {"name", id}, {"canonicalName", canonical}, {"modelName", "Corvan " + id},
            {"storageFolder", id}};
  if (version) p["firmwareVersion"] = version;
  return p;
}

class WmdmClientTest : public ::testing::Test {
 protected:
  void Load(json players) {
    for (const auto& p : players)
      if (p.contains("storageFolder")) fs::create_directories(dir_ / p["storageFolder"].get<std::string>());
    client_.reset();   // it holds on to the old manager
    world_ = ParseWorld(json{{"mtpPlayers", players}}.dump(), dir_ / "world.json");
    board_ = std::make_shared<CSimDeviceBoard>(*world_);
    devices_ = CreateSimMediaDevices(*world_, board_);
    client_ = std::make_unique<CWmdmClient>(*devices_, WinXP);
    ASSERT_TRUE(client_->Connect());
  }

  int Find() { return client_->FindPlayer(canonical_, model_, version_, firmware_, detail_, dash_, supported_); }

  std::string Storage(const std::string& id, const std::string& path = "") const {
    return dir_ / (id + (path.empty() ? "" : "/" + path));
  }
  json Journal(const std::string& id) const { return json::parse(testutil::ReadFile(Storage(id, kSimMtpJournal))); }
  std::string Source(const std::string& bytes) {
    testutil::WriteFile(dir_ / "source.bin", bytes);
    return dir_ / "source.bin";
  }

  testutil::TempDir dir_;
  std::shared_ptr<const SimWorld> world_;
  std::shared_ptr<CSimDeviceBoard> board_;
  std::unique_ptr<IMediaDeviceManager> devices_;
  std::unique_ptr<CWmdmClient> client_;
  // The z30 path matches the first entry, suffix and all, and the k50 path matches the second.
  std::vector<std::string> supported_ = {"0x4102_0x1113_eu", "0x4102_0x2101"};
  std::string canonical_, model_ = "untouched", version_, firmware_, detail_;
  std::int32_t dash_ = -1;
};

TEST_F(WmdmClientTest, PassesOverAPhoneAndFormatsOnlyThePlayer) {
  // The phone comes first and is passed over because its ids are not in the supported list.
  Load({Player("phone", kPhone, "9.0"), Player("z30", kZ30, "Platform: A - 2.04 - EU - x")});
  testutil::WriteFile(Storage("phone", "photo.jpg"), "phone");
  testutil::WriteFile(Storage("z30", "song.mp3"), "player");

  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(canonical_, kZ30);
  EXPECT_EQ(model_, "Corvan z30");
  EXPECT_EQ(firmware_, "Platform: A - 2.04 - EU - x");
  EXPECT_EQ(version_, "2.04");
  // The version text splits as in SplitVersionText: number 2.04, detail "EU_ x", dash flag 1.
  EXPECT_EQ(detail_, "EU_ x");
  EXPECT_EQ(dash_, 1);

  EXPECT_EQ(client_->FormatPlayer(), mdm::S_OK);
  // Formatting empties only the found player's storage, so the phone's file survives.
  EXPECT_FALSE(fs::exists(Storage("z30", "song.mp3")));
  EXPECT_TRUE(fs::exists(Storage("phone", "photo.jpg")));
}

TEST_F(WmdmClientTest, APlayerWithoutVersionIsPassedOver) {
  Load({Player("k50", kK50, nullptr), Player("z30", kZ30, "1.23")});
  // k50 is on the supported list but reports no version, so z30 is chosen.
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(canonical_, kZ30);
  EXPECT_EQ(version_, "1.23");
  EXPECT_EQ(detail_, "");
  EXPECT_EQ(dash_, 0);

  // Alone, it is no player: nothing of it stays behind, and nothing can be erased on it.
  board_->SetPlugged("z30", false);
  testutil::WriteFile(Storage("k50", "keep.txt"), "k50");
  // A failed search clears the canonical name, and formatting then has no player to act on.
  EXPECT_EQ(Find(), 0);
  EXPECT_EQ(canonical_, "");
  EXPECT_EQ(client_->FormatPlayer(), mdm::E_FAIL);
  EXPECT_TRUE(fs::exists(Storage("k50", "keep.txt")));
}

TEST_F(WmdmClientTest, UnreadableNamesAndMissingList) {
  json nameless = Player("phone", kPhone, "9.0");
  nameless.erase("name");
  json anonymous = Player("k50", kK50, "1.0");
  anonymous.erase("canonicalName");
  // A device without a name is passed over; one without a canonical name ends the search.
  Load({nameless, Player("z30", kZ30, "1.23")});
  EXPECT_EQ(Find(), 1);
  Load({anonymous, Player("z30", kZ30, "1.23")});
  EXPECT_EQ(Find(), 0);

  CWmdmClient unconnected(*devices_, WinXP);
  // A client that never connected answers -1, as does one after UnregisterNotices.
  EXPECT_EQ(unconnected.FindPlayer(canonical_, model_, version_, firmware_, detail_, dash_, supported_), -1);
  client_->UnregisterNotices();   // lets go of the device manager too
  EXPECT_EQ(Find(), -1);
}

TEST_F(WmdmClientTest, WithoutAPlayerStorageCallsFail) {
  Load({Player("phone", kPhone, "9.0")});
  ASSERT_EQ(Find(), 0);
  std::uint32_t total = 7;
  std::uint32_t free = 7;
  EXPECT_EQ(client_->GetStorageSizes(total, free), mdm::E_FAIL);
  EXPECT_EQ(client_->FormatPlayer(), mdm::E_FAIL);
  EXPECT_EQ(client_->EnsureFolder("Music", 0), mdm::E_FAIL);
  EXPECT_EQ(client_->SendFile(Source("x"), "a.txt", 1, 0), mdm::E_FAIL);
  EXPECT_EQ(client_->SendFile(Source("x"), "fw.bin", 1, 1), mdm::E_FAIL);
  EXPECT_EQ(client_->OpenRootStorage(), nullptr);
}

TEST_F(WmdmClientTest, StorageSizesInKilobytes) {
  json player = Player("z30", kZ30, "1.23");
  player["totalBytes"] = 0x2'0000'0C00ull;   // above 4 GB: the high half counts
  player["freeBytes"] = 1536;
  Load({player});
  ASSERT_EQ(Find(), 1);
  std::uint32_t total = 0;
  std::uint32_t free = 0;
  EXPECT_EQ(client_->GetStorageSizes(total, free), mdm::S_OK);
  // 0x2'0000'0C00 bytes divided by 1024 is 0x800003 kilobytes, and 1536 bytes gives 1 after
  // truncation.
  EXPECT_EQ(total, 0x800003u);
  EXPECT_EQ(free, 1u);   // truncated

  board_->SetFault("z30", "sizes-fail", true);
  EXPECT_EQ(client_->GetStorageSizes(total, free), mdm::E_FAIL);
}

TEST_F(WmdmClientTest, EnsureFolderMakesOnlyRealComponents) {
  Load({Player("z30", kZ30, "1.23")});
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(client_->EnsureFolder("Music\\\\Albums\\", 1), mdm::S_OK);
  EXPECT_TRUE(fs::is_directory(Storage("z30", "Music/Albums")));
  // Music holds exactly one entry, so no empty-named folder was made.
  EXPECT_EQ(std::distance(fs::directory_iterator(Storage("z30", "Music")), fs::directory_iterator()), 1);
  EXPECT_EQ(Journal("z30")["attributes"], (json{{"Music/Albums", kStorageAttrHidden}}));
  // Hidden or not, it is still a folder to walk through.
  EXPECT_EQ(client_->EnsureFolder("Music\\Albums\\Live", 0), mdm::S_OK);

  testutil::WriteFile(Storage("z30", "notes"), "a file");
  // A file in the path and a ".." component both fail, and nothing is created above the storage
  // folder.
  EXPECT_EQ(client_->EnsureFolder("notes\\sub", 0), mdm::E_FAIL);
  EXPECT_EQ(client_->EnsureFolder("..\\outside", 0), mdm::E_FAIL);
  EXPECT_FALSE(fs::exists(dir_ / "outside"));
}

TEST_F(WmdmClientTest, SendFilePlacesAndOverwrites) {
  Load({Player("z30", kZ30, "1.23")});
  ASSERT_EQ(Find(), 1);
  const std::pair<const char*, const char*> places[] = {
      {"readme.txt", "readme.txt"}, {"\\top.txt", "top.txt"}, {"Data\\\\Sub\\a.txt", "Data/Sub/a.txt"}};
  for (const auto& [destination, path] : places) {
    EXPECT_EQ(client_->SendFile(Source(destination), destination, 0, 0), mdm::S_OK) << destination;
    EXPECT_EQ(testutil::ReadFile(Storage("z30", path)), destination);
  }

  // With the overwrite argument 0, an existing file is kept and the call fails; with 1, it is
  // replaced.
  EXPECT_EQ(client_->SendFile(Source("new"), "readme.txt", 0, 0), mdm::E_FAIL);
  EXPECT_EQ(testutil::ReadFile(Storage("z30", "readme.txt")), "readme.txt");
  EXPECT_EQ(client_->SendFile(Source("new"), "readme.txt", 1, 0), mdm::S_OK);
  EXPECT_EQ(testutil::ReadFile(Storage("z30", "readme.txt")), "new");

  board_->SetFault("z30", "send-fails", true);
  EXPECT_EQ(client_->SendFile(Source("x"), "other.txt", 1, 0), mdm::E_FAIL);
  board_->SetFault("z30", "send-fails", false);
  board_->SetPlugged("z30", false);   // pulled out during the install
  EXPECT_EQ(client_->SendFile(Source("x"), "other.txt", 1, 0), mdm::E_FAIL);
}

TEST_F(WmdmClientTest, SendFileDoesNothingBeforeXp) {
  Load({Player("z30", kZ30, "1.23")});
  ASSERT_EQ(Find(), 1);
  // The same player through a client told the system is Win2000: SendFile reports success but
  // writes nothing.
  CWmdmClient old(*devices_, Win2000);
  ASSERT_TRUE(old.Connect());
  ASSERT_EQ(old.FindPlayer(canonical_, model_, version_, firmware_, detail_, dash_, supported_), 1);
  EXPECT_EQ(old.SendFile(Source("x"), "a.txt", 1, 0), mdm::S_OK);
  EXPECT_FALSE(fs::exists(Storage("z30", "a.txt")));
}

TEST_F(WmdmClientTest, FirmwareObjectIsTaggedAndFailsUnlessThePlayerRestartedWithIt) {
  Load({Player("z30", kZ30, "1.23")});
  ASSERT_EQ(Find(), 1);
  // The last argument 1 marks a firmware object: it is written and tagged in the journal with the
  // firmware format code.
  EXPECT_EQ(client_->SendFile(Source("fw"), "Firmware\\fw.bin", 1, 1), mdm::S_OK);
  EXPECT_EQ(testutil::ReadFile(Storage("z30", "Firmware/fw.bin")), "fw");
  const json expected = json::array({{{"path", "Firmware/fw.bin"}, {"metadata", {{kMetaFormatCode, kFormatCodeFirmware}}}}});
  EXPECT_EQ(Journal("z30")["objects"], expected);

  board_->SetFault("z30", "send-fails", true);
  EXPECT_EQ(client_->SendFile(Source("fw"), "fw2.bin", 1, 1), mdm::E_FAIL);   // the player is still there
  EXPECT_FALSE(fs::exists(Storage("z30", "fw2.bin")));

  board_->SetFault("z30", "send-fails", false);
  board_->SetFault("z30", "restarts-on-firmware", true);
  EXPECT_EQ(client_->SendFile(Source("fw"), "fw3.bin", 1, 1), mdm::S_OK);   // taken, then the answer was lost
  EXPECT_EQ(testutil::ReadFile(Storage("z30", "fw3.bin")), "fw");
}

TEST_F(WmdmClientTest, FolderPathsFindButNeverCreate) {
  Load({Player("z30", kZ30, "1.23")});
  ASSERT_EQ(Find(), 1);
  fs::create_directories(Storage("z30", "A/B"));
  // The empty path and a lone separator both open the root, and trailing separators are accepted.
  EXPECT_NE(client_->OpenFolderPath(""), nullptr);
  EXPECT_NE(client_->OpenFolderPath("\\"), nullptr);
  EXPECT_NE(client_->OpenFolderPath("\\A\\B\\"), nullptr);
  // A missing component gives null and is not created.
  EXPECT_EQ(client_->OpenFolderPath("A\\C"), nullptr);
  EXPECT_FALSE(fs::exists(Storage("z30", "A/C")));
  // A null parent gives null.
  EXPECT_EQ(client_->OpenOrCreateFolder(nullptr, "A"), nullptr);
}

}  // namespace
