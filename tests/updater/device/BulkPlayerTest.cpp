// The bulk-pipe player object on the simulated players of a world.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "TestUtil.h"
#include "device/BulkPlayer.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"

namespace {

// One bulk player; its upload log and uploaded file appear under the "up" folder, named after the
// id "t10".
constexpr const char* kPlayerEntry =
    R"({"id": "t10", "name": "Corvan T10", "version": "v1.05", "variant": 7, "uploadFolder": "up"})";

class BulkPlayerTest : public ::testing::Test {
 protected:
  void Load(const std::string& players) {
    // The old player is dropped before the io it was built on is replaced.
    player_.reset();
    world_ = ParseWorld(R"({"bulkPlayers": [)" + players + "]}", dir_ / "world.json");
    board_ = std::make_shared<CSimDeviceBoard>(*world_);
    io_ = CreateSimDeviceIo(*world_, board_);
    player_ = std::make_unique<CBulkPlayer>(*io_);
  }
  void SetUp() override { Load(kPlayerEntry); }

  // Asks for the name into a buffer one byte larger than it reports, so the sentinel 'x' at the
  // end shows that nothing is written past the given size. A size of 0 is expected to yield an
  // empty string.
  std::string Name(std::size_t size = 260) {
    std::vector<char> buffer(size + 1, 'x');   // one byte past the end must stay untouched
    EXPECT_EQ(player_->GetBulkPlayerName(buffer.data(), size), 1);
    EXPECT_EQ(buffer[size], 'x');
    return size == 0 ? std::string() : std::string(buffer.data());
  }
  std::string Version() {
    char buffer[260];
    EXPECT_EQ(player_->GetBulkPlayerVersion(buffer, sizeof buffer), 1);
    return buffer;
  }
  std::string File(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    // Byte i is i*7+1, so a payload that is misplaced or cut short does not compare equal.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    testutil::WriteFile(dir_ / name, bytes);
    return dir_ / name;
  }
  std::string Log() { return testutil::ReadFile(dir_ / "up/t10.log"); }
  std::string Uploaded() { return testutil::ReadFile(dir_ / "up/t10.bin"); }

  testutil::TempDir dir_;
  std::shared_ptr<const SimWorld> world_;
  std::shared_ptr<CSimDeviceBoard> board_;
  std::unique_ptr<IDeviceIo> io_;
  std::unique_ptr<CBulkPlayer> player_;
};

using Calls = std::vector<std::tuple<std::uint32_t, std::uint32_t, void*>>;

}  // namespace

// Opening the pipes reports 3, and an unplug makes both the presence check and the opening fail.
// After the player is plugged back in, the old handles stay dead until the presence check opens
// new ones.
TEST_F(BulkPlayerTest, PresenceFollowsThePlug) {
  EXPECT_EQ(player_->IsBulkPlayerPresent(), 1);
  EXPECT_EQ(player_->OpenBulkPipes(), 3);
  EXPECT_EQ(Name(), "Corvan T10");

  board_->SetPlugged("t10", false);
  EXPECT_EQ(player_->IsBulkPlayerPresent(), 0);
  EXPECT_EQ(player_->OpenBulkPipes(), 0);
  board_->SetPlugged("t10", true);
  EXPECT_EQ(Name(), "") << "handles of the earlier plug-in stay dead";
  EXPECT_EQ(player_->IsBulkPlayerPresent(), 1);
  EXPECT_EQ(Name(), "Corvan T10");
}

TEST_F(BulkPlayerTest, QueriesAnswerNameVersionAndVariant) {
  ASSERT_EQ(player_->IsBulkPlayerPresent(), 1);
  std::string version = Version();
  EXPECT_EQ(version, "v1.05");
  // A leading 'v' is stripped from the reported version.
  version.erase(0, version.find_first_not_of('v'));   // as recognition does
  EXPECT_EQ(version, "1.05");
  EXPECT_EQ(player_->GetBulkPlayerVariant(), 7);
  // With a 4-byte buffer the name is cut to 3 characters plus a terminator.
  EXPECT_EQ(Name(4), "Cor") << "cut to the buffer, terminated";
  EXPECT_EQ(Name(0), "");
  // A null buffer is refused with 0.
  EXPECT_EQ(player_->GetBulkPlayerName(nullptr, 260), 0);
}

// Before any presence check no pipes are open, so both uploads fail and nothing is written to the
// player's log.
TEST_F(BulkPlayerTest, WithoutPipesQueriesAreEmptyAndUploadFails) {
  // Never opened: no handles, as before recognition found the player.
  EXPECT_EQ(Name(), "");
  EXPECT_EQ(Version(), "");
  EXPECT_EQ(player_->GetBulkPlayerVariant(), 0);
  testutil::WriteFile(dir_ / "zeros", std::string(60, '\0'));
  EXPECT_EQ(player_->UploadToBulkPlayer(dir_ / "zeros", nullptr, nullptr), 0);
  EXPECT_EQ(player_->UploadToBulkPlayer(File("fw", 120), nullptr, nullptr), 0);
  EXPECT_EQ(Log(), "") << "nothing reached the player";

  // An empty player list leaves no device at all.
  Load("");   // no player at all
  EXPECT_EQ(player_->IsBulkPlayerPresent(), 0);
  EXPECT_EQ(player_->OpenBulkPipes(), 0);
  EXPECT_EQ(Name(), "");
}

TEST_F(BulkPlayerTest, UploadReachesThePlayer) {
  // The marker byte setting shows up in the log; without it the fault cases below log 0x5a.
  testutil::ScopedEnv marker(kBulkMarkerByteSetting, "0x7e");
  ASSERT_EQ(player_->IsBulkPlayerPresent(), 1);
  const std::string path = File("fw", 120);
  int context = 0;
  Calls calls;
  std::thread::id progressThread;
  const int result = player_->UploadToBulkPlayer(
      path,
      [&](std::uint32_t size, std::uint32_t sent, void* value) {
        calls.emplace_back(size, sent, value);
        progressThread = std::this_thread::get_id();
        return 0;
      },
      &context);

  EXPECT_EQ(result, 1);
  // A 120-byte file is sent as two 60-byte data packets, with one progress call after each, and
  // the context pointer is passed through unchanged.
  EXPECT_EQ(calls, (Calls{{120, 60, &context}, {120, 120, &context}}));
  EXPECT_NE(progressThread, std::this_thread::get_id()) << "the upload runs on a thread of its own";
  EXPECT_EQ(Log(), "start size=120 packets=3 marker=0x7e word=0x1f2e3d4c\ndata 60\ndata 60\nend\n");
  EXPECT_EQ(Uploaded(), testutil::ReadFile(path));
  // The pipes stay open after a successful upload.
  EXPECT_EQ(Name(), "Corvan T10") << "the pipes serve later queries";
}

// bad-echo and bad-sum fail after the first data packet with no progress call, while
// remove-during-upload confirms one packet and then finds the player gone. Each log holds the
// start and a single data packet, and no uploaded file exists.
TEST_F(BulkPlayerTest, PlayerFaultsFailTheUploadBeforeItsEnd) {
  const struct {
    const char* fault;
    std::size_t confirmed;   // progress calls before the failure
    bool unplugged;
  } cases[] = {
      {"bad-echo", 0, false},
      {"bad-sum", 0, false},
      {"remove-during-upload", 1, true},   // the second data packet finds no player
  };
  for (const auto& c : cases) {
    // Each case gets a fresh world and an empty "up" folder, so the log holds only that case's
    // upload.
    Load(kPlayerEntry);
    std::filesystem::remove_all(dir_ / "up");
    std::filesystem::create_directories(dir_ / "up");
    board_->SetFault("t10", c.fault, true);
    ASSERT_EQ(player_->IsBulkPlayerPresent(), 1);
    std::size_t confirmed = 0;
    const int result = player_->UploadToBulkPlayer(
        File("fw", 120), [&](std::uint32_t, std::uint32_t, void*) { return ++confirmed, 0; }, nullptr);
    EXPECT_EQ(result, 0) << c.fault;
    EXPECT_EQ(confirmed, c.confirmed) << c.fault;
    EXPECT_EQ(Log(), "start size=120 packets=3 marker=0x5a word=0x1f2e3d4c\ndata 60\n") << c.fault;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "up/t10.bin")) << c.fault;
    EXPECT_EQ(board_->IsPlugged("t10"), !c.unplugged) << c.fault;
  }
}

TEST_F(BulkPlayerTest, LongPathsUploadTheWholeFile) {
  std::string folder = dir_.path();
  while (folder.size() < 280) folder += "/" + std::string(40, 'd');
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/firmware.bin";
  testutil::WriteFile(path, std::string(100, 'f'));
  ASSERT_EQ(player_->IsBulkPlayerPresent(), 1);
  EXPECT_EQ(player_->UploadToBulkPlayer(path, nullptr, nullptr), 1);
  EXPECT_EQ(Uploaded(), std::string(100, 'f'));
}

namespace {

// Holds every answer back until the test opens the gate, so other callers
// reach the player while the upload is under way.
class CGatedIo : public IDeviceIo {
 public:
  // Passes every call through to the wrapped io, but each Read waits until `open` is set.
  explicit CGatedIo(IDeviceIo& inner) : inner_(inner) {}
  std::atomic<bool> open{false};
  std::atomic<bool> held{false};   // an answer is being held back

  std::vector<std::string> ListInterfaces(const std::string& classGuid) override {
    return inner_.ListInterfaces(classGuid);
  }
  std::unique_ptr<IDeviceHandle> Open(const std::string& path) override {
    auto handle = inner_.Open(path);
    // Only a handle that was actually opened is wrapped; a failed open stays null.
    return handle ? std::make_unique<CGatedHandle>(std::move(handle), open, held) : nullptr;
  }

 private:
  class CGatedHandle : public IDeviceHandle {
   public:
    CGatedHandle(std::unique_ptr<IDeviceHandle> inner, std::atomic<bool>& open, std::atomic<bool>& held)
        : inner_(std::move(inner)), open_(open), held_(held) {}
    bool Control(std::uint32_t code, const void* in, std::size_t inSize, void* out, std::size_t outSize,
                 std::size_t& returned) override {
      return inner_->Control(code, in, inSize, out, outSize, returned);
    }
    bool Read(void* buffer, std::size_t size, std::size_t& done) override {
      // Marks that a read is being held back before the wait begins, which is what lets the test
      // see that the upload is under way.
      if (!open_) held_ = true;
      // Bounded, so a gate that never opens fails the test instead of hanging it.
      for (int i = 0; i < 2000 && !open_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return inner_->Read(buffer, size, done);
    }
    bool Write(const void* data, std::size_t size, std::size_t& done) override { return inner_->Write(data, size, done); }

   private:
    std::unique_ptr<IDeviceHandle> inner_;
    std::atomic<bool>& open_;
    std::atomic<bool>& held_;
  };

  IDeviceIo& inner_;
};

}  // namespace

// While the upload is held inside a read, calls from another thread get presence 1 but an empty
// name, variant 0, pipe opening 0 and upload 0. Once the gate opens, the upload completes and the
// variant reads 7 again.
TEST_F(BulkPlayerTest, CallersStayOffThePipesWhileAnUploadRuns) {
  CGatedIo gated(*io_);
  CBulkPlayer player(gated);
  ASSERT_EQ(player.IsBulkPlayerPresent(), 1);
  const std::string path = File("fw", 120);

  int result = -1;
  std::thread worker([&] { result = player.UploadToBulkPlayer(path, nullptr, nullptr); });
  // Waits at most about 10 seconds for the worker to reach a held read.
  for (int i = 0; i < 2000 && !gated.held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(gated.held);
  // The recognition's queries on the user-interface thread must not disturb the upload.
  char name[64];
  EXPECT_EQ(player.IsBulkPlayerPresent(), 1);
  EXPECT_EQ(player.OpenBulkPipes(), 0);
  EXPECT_EQ(player.GetBulkPlayerName(name, sizeof name), 1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(player.GetBulkPlayerVariant(), 0);
  EXPECT_EQ(player.UploadToBulkPlayer(path, nullptr, nullptr), 0);
  // Opening the gate lets the held read go through, so the worker can finish the upload and be
  // joined.
  gated.open = true;
  worker.join();

  EXPECT_EQ(result, 1);
  EXPECT_EQ(Uploaded(), testutil::ReadFile(path));
  EXPECT_EQ(player.GetBulkPlayerVariant(), 7);
}
