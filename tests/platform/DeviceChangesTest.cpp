// Device-change notices: the Linux monitor's reading of udev events and
// volume lists, its thread on a machine without players, the simulated
// notices from the device board, and the world's run-time control FIFO.
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <utility>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "linux/LinuxDeviceChanges.h"
#include "platform/DeviceChanges.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"
#include "sim/SimWorldControl.h"

using testutil::ScopedEnv;
using testutil::TempDir;

namespace {

// Notices collected from the backend's thread.
struct Recorder {
  // Guards notices, because the callback runs on the backend's thread while the test reads from
  // its own.
  std::mutex lock;
  std::vector<DeviceChangeNotice> notices;
  IDeviceChanges::Callback Callback() {
    return [this](const DeviceChangeNotice& n) {
      std::lock_guard g(lock);
      notices.push_back(n);
    };
  }
  // Takes the collected notices and clears them under one lock, so each step sees only what it
  // caused.
  std::vector<DeviceChangeNotice> Take() {
    std::lock_guard g(lock);
    return std::exchange(notices, {});
  }
};

TEST(UdevEvents, OnlyDevicesAndBlockChangesCount) {
  struct Case {
    const char* properties;
    bool devNodes;
    bool volumes;
  } cases[] = {
      {"ACTION=add\nSUBSYSTEM=usb\nDEVTYPE=usb_device\nDEVNAME=/dev/bus/usb/001/004\n", true, false},
      {"ACTION=remove\r\nSUBSYSTEM=usb\r\nDEVTYPE=usb_device\r\n", true, false},
      // each interface of a device comes with it: not a second notice
      {"ACTION=add\nSUBSYSTEM=usb\nDEVTYPE=usb_interface\n", false, false},
      {"ACTION=bind\nSUBSYSTEM=usb\nDEVTYPE=usb_device\n", false, false},
      {"ACTION=add\nSUBSYSTEM=block\nDEVTYPE=partition\n", false, true},
      {"ACTION=change\nSUBSYSTEM=block\nDEVTYPE=disk\n", false, true},
      {"SUBSYSTEM=block\nno equals sign\n=orphan\n", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    // The properties are KEY=VALUE lines, with "\r\n" read like "\n". Only add and remove of a
    // whole usb_device change the device nodes. Any add or change in the block subsystem may
    // change the volumes. A block event without an ACTION line counts for nothing.
    const UdevMeaning m = ClassifyUdevEvent(ParseUdevProperties(c.properties));
    EXPECT_EQ(m.devNodesChanged, c.devNodes) << c.properties;
    EXPECT_EQ(m.volumesMayChange, c.volumes) << c.properties;
  }
}

TEST(VolumeLists, DiffGivesOneNoticePerLetterRemovalsFirst) {
  const std::vector<VolumeInfo> before = {{'E', DRIVE_REMOVABLE, "E:\\", "/media/a"},
                                          {'F', DRIVE_REMOVABLE, "F:\\", "/media/b"},
                                          {'C', DRIVE_FIXED, "C:\\", "/"}};
  const std::vector<VolumeInfo> after = {{'F', DRIVE_REMOVABLE, "F:\\", "/media/b"},
                                         {'G', DRIVE_REMOVABLE, "G:\\", "/media/c"},
                                         {'H', DRIVE_REMOVABLE, "H:\\", "/media/d"}};
  // RemovableLetters drops the fixed drive C. E goes away, G and H arrive, and F stays, so it
  // gives no notice. Each mask is 1u << (letter - 'A'): E is bit 4, G bit 6, H bit 7.
  const auto notices = VolumeChanges(RemovableLetters(before), RemovableLetters(after));
  const std::vector<DeviceChangeNotice> expected = {{kDeviceRemoveComplete, kDeviceTypeVolume, 1u << 4},
                                                    {kDeviceArrival, kDeviceTypeVolume, 1u << 6},
                                                    {kDeviceArrival, kDeviceTypeVolume, 1u << 7}};
  EXPECT_EQ(notices, expected);
  // Two equal lists give no notice at all.
  EXPECT_TRUE(VolumeChanges(RemovableLetters(after), RemovableLetters(after)).empty());
}

// No players on this machine: the thread starts, sends nothing, and stops.
TEST(LinuxDeviceChanges, StartsAndStopsWithoutDevices) {
  std::unique_ptr<IVolumes> volumes = CreateLinuxVolumes();
  std::unique_ptr<IDeviceChanges> changes = CreateLinuxDeviceChanges(*volumes);
  Recorder recorder;
  ASSERT_TRUE(changes->Start(recorder.Callback()));
  // A second Start while the thread runs is refused.
  EXPECT_FALSE(changes->Start(recorder.Callback()));   // one thread at a time
  changes->Stop();
  // A second Stop does nothing more.
  changes->Stop();
  EXPECT_TRUE(changes->Start(recorder.Callback()));   // and again after a stop; the destructor stops it
}

class SimDeviceChangesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Volume F has the id "player". Volume h has no id, so it is named "volume-H" on the board.
    // Every entry is added plugged before the notices are wired up.
    world = ParseWorld(R"({
      "volumes": [{"id": "player", "letter": "F", "folder": "vol"}, {"letter": "h", "folder": "vol2"}],
      "legacyPlayers": [{"id": "r10"}], "bulkPlayers": [{"id": "t10"}],
      "mtpPlayers": [{"id": "z30"}]})",
                       temp / "world.json");
    board = std::make_shared<CSimDeviceBoard>(*world);
    for (const char* id : {"player", "volume-H", "r10", "t10", "z30"}) board->Add(id, true);
    changes = CreateSimDeviceChanges(*world, board);
  }
  TempDir temp;
  std::shared_ptr<const SimWorld> world;
  std::shared_ptr<CSimDeviceBoard> board;
  std::unique_ptr<IDeviceChanges> changes;
  Recorder recorder;
};

TEST_F(SimDeviceChangesTest, BoardChangesBecomeNotices) {
  ASSERT_TRUE(changes->Start(recorder.Callback()));
  struct Case {
    const char* id;
    bool plugged;
    std::vector<DeviceChangeNotice> expected;
  } cases[] = {
      {"player", false, {{kDeviceRemoveComplete, kDeviceTypeVolume, 1u << 5}}},
      {"player", true, {{kDeviceArrival, kDeviceTypeVolume, 1u << 5}}},
      {"volume-H", false, {{kDeviceRemoveComplete, kDeviceTypeVolume, 1u << 7}}},
      {"r10", false, {{kDevNodesChanged, 0, 0}}},
      {"t10", false, {{kDevNodesChanged, 0, 0}}},
      {"z30", false, {}},   // MTP notices come through the media device manager
  };
  for (const Case& c : cases) {
    board->SetPlugged(c.id, c.plugged);
    EXPECT_EQ(recorder.Take(), c.expected) << c.id << " " << c.plugged;
  }
  // After Stop, board changes no longer reach the callback.
  changes->Stop();
  board->SetPlugged("player", false);
  EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(SimDeviceChangesTest, ControlLines) {
  struct Case {
    const char* line;
    bool applied;
  } cases[] = {
      {"unplug player", true}, {"  plug   player  ", true}, {"fault r10 refuse-fat on", true},
      {"fault r10 bad-echo off", true}, {"", true},
      {"unplug nobody", false}, {"plug", false}, {"fault r10 refuse-fat maybe", false},
      {"wiggle player", false}, {"plug player now", false},
  };
  // An empty result means the line was applied. An empty line and extra spaces are accepted; an
  // unknown id, a missing or extra word, an unknown verb and an on/off value other than on or off
  // are refused.
  for (const Case& c : cases) EXPECT_EQ(ApplyWorldControlLine(*board, c.line).empty(), c.applied) << c.line;
  // "unplug" and then "plug" leave the player plugged. Turning bad-echo off leaves refuse-fat on.
  EXPECT_TRUE(board->IsPlugged("player"));
  EXPECT_TRUE(board->HasFault("r10", "refuse-fat"));
  EXPECT_FALSE(board->Known("nobody"));   // an unknown id does not join the board
}

TEST_F(SimDeviceChangesTest, FifoNamedByEnvironmentPlugsAtRunTime) {
  const std::string fifo = temp / "control";
  ScopedEnv control("CORVAN_WORLD_CONTROL", fifo);
  // Made again now that the setting names the FIFO. Once Start has returned, the FIFO exists.
  changes = CreateSimDeviceChanges(*world, board);
  ASSERT_TRUE(changes->Start(recorder.Callback()));
  ASSERT_TRUE(std::filesystem::is_fifo(fifo));
  {
    // Opening a FIFO for writing waits until a reader has it open, so this returns only once the
    // control is reading.
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string lines = "unplug r10\nfault t10 bad-echo on\nunpl";
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ASSERT_EQ(write(fd, "ug player\n", 10), 10);   // a line split over two writes
    close(fd);
  }
  // The lines are applied on the control's thread, so the test polls for up to ten seconds until
  // the last line, split over two writes, has unplugged the player.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (board->IsPlugged("player") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(board->IsPlugged("r10"));
  EXPECT_FALSE(board->IsPlugged("player"));
  EXPECT_TRUE(board->HasFault("t10", "bad-echo"));
  changes->Stop();
  EXPECT_FALSE(std::filesystem::exists(fifo));   // made by the control, removed by it
  // Unplugging r10 gives DevNodesChanged, and unplugging the player gives the removal of volume F
  // (bit 5). The fault gives no notice.
  const std::vector<DeviceChangeNotice> expected = {{kDevNodesChanged, 0, 0},
                                                    {kDeviceRemoveComplete, kDeviceTypeVolume, 1u << 5}};
  EXPECT_EQ(recorder.Take(), expected);
}

}  // namespace
