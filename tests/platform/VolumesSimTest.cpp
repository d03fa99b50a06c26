// The simulated volumes: letters mapped to folders, plug and unplug through
// the device board, sizes, faults, the pass-through answer, world mistakes.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/FileSystem.h"
#include "platform/LittleEndian.h"
#include "platform/SimDeviceBoard.h"
#include "platform/Volumes.h"
#include "platform/World.h"

namespace fs = std::filesystem;
using testutil::TempDir;

namespace {

// Fixture with three world volumes whose folders are relative to world.json in the temp folder.
// The player and disk folders are created first, but G's "vol/none" never is. The board is built
// from the same world and handed to the volumes, so plug and fault changes on the board show up in
// later volume calls.
class SimVolumesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.path() + "/vol/player");
    fs::create_directories(temp.path() + "/vol/disk");
    world = ParseWorld(R"({"volumes": [
        {"id": "player", "letter": "e", "folder": "vol/player", "totalBytes": 4000, "freeBytes": 1000,
         "inquiry": {"vendor": "Corvan", "product": "A20", "revision": "1.2", "vendorArea": "area"}},
        {"id": "disk", "letter": "D", "folder": "vol/disk", "removable": false, "plugged": false},
        {"letter": "G", "folder": "vol/none", "faults": ["open-fails"]}]})",
                       temp / "world.json");
    board = std::make_shared<CSimDeviceBoard>(*world);
    volumes = CreateSimVolumes(*world, board);
  }

  TempDir temp;
  std::shared_ptr<const SimWorld> world;
  std::shared_ptr<CSimDeviceBoard> board;
  std::unique_ptr<IVolumes> volumes;
};

// Collects the letters List reports, in the order it reports them, so a whole expected set can be
// compared at once.
std::vector<char> Letters(IVolumes& volumes) {
  std::vector<char> letters;
  for (const VolumeInfo& v : volumes.List()) letters.push_back(v.letter);
  return letters;
}

TEST_F(SimVolumesTest, LettersFollowPlugAndUnplug) {
  // D is absent because its entry says plugged false. E appears upper-cased from the world's "e".
  // G is listed even though its folder is missing.
  EXPECT_EQ(Letters(*volumes), (std::vector<char>{'E', 'G'}));
  EXPECT_EQ(volumes->HostFolder('e'), temp.path() + "/vol/player") << "relative to the world file";
  EXPECT_EQ(volumes->Find('E')->root, "E:\\");

  // Plugging disk and pulling player swaps D in for E. D reports fixed because its entry sets
  // removable false, while G, which has no such field, stays removable.
  board->SetPlugged("disk", true);
  board->SetPlugged("player", false);
  EXPECT_EQ(Letters(*volumes), (std::vector<char>{'D', 'G'}));
  EXPECT_EQ(volumes->GetDriveType('D'), DRIVE_FIXED);
  EXPECT_EQ(volumes->GetDriveType('G'), DRIVE_REMOVABLE);
  // A letter whose volume is unplugged answers as having no root, and it has no host folder.
  EXPECT_EQ(volumes->GetDriveType('E'), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(volumes->HostFolder('E'), "");
  EXPECT_TRUE(board->IsPlugged("volume-G")) << "an entry without an id is on the board under its letter";
}

TEST_F(SimVolumesTest, SizesFromTheWorldOrTheFolder) {
  const auto given = volumes->GetDiskSpace('E');
  ASSERT_TRUE(given.has_value());
  EXPECT_EQ(given->totalBytes, 4000u);
  EXPECT_EQ(given->freeBytes, 1000u);
  // nearly-full caps free space at 64 KiB (65536). The player's world value of 1000 is already
  // below that cap, so it is kept.
  board->SetFault("player", "nearly-full", true);
  EXPECT_EQ(volumes->GetDiskSpace('E')->freeBytes, 1000u) << "never more room than the world gives";

  board->SetPlugged("disk", true);
  // The disk has no sizes in the world, so they are measured from its host folder. The fault pins
  // its free space at exactly 65536 until the fault is cleared.
  board->SetFault("disk", "nearly-full", true);
  EXPECT_EQ(volumes->GetDiskSpace('D')->freeBytes, 64u * 1024);
  board->SetFault("disk", "nearly-full", false);
  EXPECT_GT(volumes->GetDiskSpace('D')->freeBytes, 64u * 1024) << "room again once files are deleted";
  const auto measured = volumes->GetDiskSpace('D');
  ASSERT_TRUE(measured.has_value());
  EXPECT_GT(measured->totalBytes, 0u);
  // G's folder was never created and X is in no entry; both give no value at all rather than
  // zeros.
  EXPECT_FALSE(volumes->GetDiskSpace('G').has_value()) << "its folder does not exist";
  EXPECT_FALSE(volumes->GetDiskSpace('X').has_value());
}

// Builds a 124-byte pass-through block. The command bytes are copied from offset 28, with their
// count at byte 6. The tests read the status at byte 2, the sense at byte 48 and the 56 bytes of
// reply data at offset 66; 66 + 56 = 122 stays inside the block.
std::vector<std::uint8_t> Block(std::initializer_list<std::uint8_t> cdb) {
  std::vector<std::uint8_t> block(124, 0);
  PutLe16(&block[0], 44);
  block[6] = static_cast<std::uint8_t>(cdb.size());
  block[7] = 18;
  block[8] = 1;
  PutLe32(&block[12], 56);
  PutLe32(&block[20], 66);
  PutLe32(&block[24], 48);
  std::copy(cdb.begin(), cdb.end(), block.begin() + 28);
  return block;
}

TEST_F(SimVolumesTest, PassThroughAnswersInquiryLikeADevice) {
  int lastError = 0;
  auto volume = volumes->OpenVolume('e', lastError);
  ASSERT_NE(volume, nullptr);

  // Command 0x12 is a SCSI inquiry. Its byte 4, 0x38, asks for 56 bytes, which matches the 56-byte
  // data area at offset 66.
  auto block = Block({0x12, 0x20, 0xCD, 0x00, 0x38, 0x00});
  ASSERT_TRUE(volume->ScsiPassThrough(block.data(), block.size(), lastError));
  const std::string data(reinterpret_cast<char*>(&block[66]), 56);
  // The text fields come back space-padded to fixed widths: 8 bytes of vendor from offset 8, 16 of
  // product, 4 of revision, then 20 bytes of vendorArea from offset 36.
  EXPECT_EQ(data.substr(8, 8), "Corvan  ");
  EXPECT_EQ(data.substr(16, 16), "A20             ");
  EXPECT_EQ(data.substr(32, 4), "1.2 ");
  EXPECT_EQ(data.substr(36, 20), "area                ");
  EXPECT_EQ(block[66 + 1], 0x80) << "removable";
  EXPECT_EQ(block[2], 0) << "good status";

  // Anything else: zeros and a check condition, as a device rejects it.
  for (auto other : {Block({0x00, 0, 0, 0, 0, 0}), Block({0x12, 0x01, 0x80, 0, 0x38, 0})}) {
    // The data area is pre-filled with 0xAA, so the zero count below proves the reply overwrote
    // all 56 bytes.
    std::fill(other.begin() + 66, other.begin() + 122, 0xAA);
    // The call itself still succeeds; the refusal shows only in status byte 2 and in sense byte 48
    // + 2.
    ASSERT_TRUE(volume->ScsiPassThrough(other.data(), other.size(), lastError));
    EXPECT_EQ(std::count(other.begin() + 66, other.begin() + 122, 0), 56);
    EXPECT_EQ(other[2], 0x02);
    EXPECT_EQ(other[48 + 2], 0x05) << "illegal request";
  }
}

TEST_F(SimVolumesTest, FaultsAndRemoval) {
  int lastError = 0;
  // G carries the open-fails fault and X names no volume. Each gives a null volume, with lastError
  // 5 and 2 respectively.
  EXPECT_EQ(volumes->OpenVolume('G', lastError), nullptr);
  EXPECT_EQ(lastError, 5);
  EXPECT_EQ(volumes->OpenVolume('X', lastError), nullptr);
  EXPECT_EQ(lastError, 2);

  // E is opened before the faults are set, so one handle sees both the ioctl-fails fault and the
  // later unplug, each with its own lastError.
  auto volume = volumes->OpenVolume('E', lastError);
  ASSERT_NE(volume, nullptr);
  auto block = Block({0x12, 0x20, 0xCD, 0x00, 0x38, 0x00});
  board->SetFault("player", "ioctl-fails", true);
  EXPECT_FALSE(volume->ScsiPassThrough(block.data(), block.size(), lastError));
  EXPECT_EQ(lastError, 31);
  board->SetFault("player", "ioctl-fails", false);
  board->SetPlugged("player", false);   // pulled out while open
  EXPECT_FALSE(volume->ScsiPassThrough(block.data(), block.size(), lastError));
  EXPECT_EQ(lastError, 1167);
}

TEST(SimVolumes, RawInquiryAndNoInquiry) {
  // 112 hex digits make 56 bytes. Replacing characters 16 to 31 sets bytes 8 to 15, which the loop
  // expects back for E.
  std::string hex(112, '0');
  hex.replace(16, 16, "436f7276616e2020");   // bytes 8..15
  auto world = ParseWorld(R"({"volumes": [{"letter": "E", "folder": "/tmp", "inquiryHex": ")" + hex + R"("},
                                          {"letter": "F", "folder": "/tmp"}]})",
                          "/tmp/w.json");
  // A null board is accepted here, and both entries still open and answer the inquiry.
  auto volumes = CreateSimVolumes(*world, nullptr);
  for (char letter : {'E', 'F'}) {
    int lastError = 0;
    auto volume = volumes->OpenVolume(letter, lastError);
    ASSERT_NE(volume, nullptr);
    auto block = Block({0x12, 0x20, 0xCD, 0x00, 0x38, 0x00});
    ASSERT_TRUE(volume->ScsiPassThrough(block.data(), block.size(), lastError));
    // F has neither inquiry nor inquiryHex, so its vendor bytes come back as zeros.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[66 + 8]), 8),
              letter == 'E' ? std::string("Corvan  ") : std::string(8, '\0'));
  }
}

TEST(SimVolumes, WorldMistakesNameTheEntry) {
  // Each world parses, but CreateSimVolumes must reject it: a letter repeated in another case, the
  // letter Z, a two-character letter, a missing folder, a 9-character vendor, and an inquiryHex of
  // only 2 bytes.
  const char* mistakes[] = {
      R"({"volumes": [{"letter": "E", "folder": "a"}, {"letter": "e", "folder": "b"}]})",
      R"({"volumes": [{"letter": "Z", "folder": "a"}]})",
      R"({"volumes": [{"letter": "EF", "folder": "a"}]})",
      R"({"volumes": [{"letter": "E"}]})",
      R"({"volumes": [{"letter": "E", "folder": "a", "inquiry": {"vendor": "Corvan123"}}]})",
      R"({"volumes": [{"letter": "E", "folder": "a", "inquiryHex": "0011"}]})",
  };
  for (const char* text : mistakes) {
    auto world = ParseWorld(text, "/tmp/w.json");
    try {
      CreateSimVolumes(*world, nullptr);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const WorldError& e) {
      // The message must point at the offending entry through its "volumes[" path.
      EXPECT_NE(std::string(e.what()).find("volumes["), std::string::npos) << e.what();
    }
  }
}

}  // namespace
