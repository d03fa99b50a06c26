// The legacy facade and its update job, on the simulated driver and, for the
// writer's steps, on a scripted port.
#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "device/LegacyContainer.h"
#include "device/LegacyPlayer.h"

namespace {

using legacytest::LegacyWorld;
using legacytest::WaitUntil;

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // Values 1..251 are never zero, so zero padding cannot pass for image bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  testutil::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// 40 units: two chunks of the writer (16384 + 3616 bytes).
constexpr std::size_t kImageSize = 40 * 500;

}  // namespace

TEST_F(LegacyWorld, VersionTextComesFromFourByteDescriptor3) {
  struct Case {
    const char* version;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {R"([2, 7])", 1, "2.07"},
      {R"({"bytes": [35, 1, 0, 0]})", 1, "1.23"},
      {R"({"bytes": [7, 242, 9, 9]})", 1, "2.07"},   // only the low nibble of byte 1 is the major number
      {R"({"bytes": [7, 2]})", 0, "unchanged"},
      {R"({"bytes": [7, 2, 0, 0, 0]})", 0, "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Each round loads a fresh world and reopens the device.
    Load(std::string(R"([{"id": "p", "version": )") + c.version + "}]");
    ASSERT_EQ(OpenLegacyDevice(), 1);
    CLegacyPlayer player;
    std::string text = "unchanged";
    EXPECT_EQ(player.GetVersionText(text), c.result);
    // A four-byte descriptor gives the minor number as byte 0 in two hex digits and the major
    // number as byte 1's low nibble: 35 = 0x23 and 1 give "1.23". Other lengths return 0 and leave
    // the text alone.
    EXPECT_EQ(text, c.text);
  }
  // Every open and every read leaves its lines in the trace file.
  const std::string round = "start opendevice\nstart Ovx_GetDescriptor\nend Ovx_GetDescriptor\n";
  std::string all;
  // Each round adds one open and one descriptor read.
  for (std::size_t i = 0; i < std::size(cases); ++i) all += round;
  EXPECT_EQ(Trace(), all);
}

TEST_F(LegacyWorld, VariantFromDescriptor8ElseFromTheBulkPlayer) {
  Load(R"([{"id": "p"}])");
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  CLegacyPlayer withBulk([] { return 0x42; });
  CLegacyPlayer alone;
  EXPECT_EQ(withBulk.GetVariantCode(), 0x42);   // no descriptor 8
  // Without descriptor 8 the constructor's function supplies the code, and a player without one
  // reports 0.
  EXPECT_EQ(alone.GetVariantCode(), 0);

  const std::uint8_t twoBytes[] = {0xA6, 0};
  ASSERT_EQ(Ovx_SetDescriptor(8, 0, twoBytes, 2), 1);
  // A two-byte descriptor 8 is ignored like a missing one.
  EXPECT_EQ(withBulk.GetVariantCode(), 0x42);

  const std::uint8_t fourBytes[] = {0xA6, 0, 0, 0};
  ASSERT_EQ(Ovx_SetDescriptor(8, 0, fourBytes, 4), 1);
  // With four bytes the code is byte 0's low nibble: 0xA6 gives 6.
  EXPECT_EQ(withBulk.GetVariantCode(), 6);
}

TEST_F(LegacyWorld, UpdateJobOutcomes) {
  const auto image = Pattern(kImageSize);
  const auto container = BuildContainer(image);
  std::vector<std::uint8_t> damaged = container;
  // Byte 600 lies in the first payload unit (512..1023), so decoding fails before anything reaches
  // the player.
  damaged[600] ^= 1;
  std::vector<std::uint8_t> longer = container;
  longer.push_back(0);

  struct Case {
    const char* what;
    const char* fault;
    const std::vector<std::uint8_t>* file;   // null: no file at all
    int phase;
    int statusCode;
    std::size_t imageBytes;                  // what the player received
  };
  const Case cases[] = {
      {"written and started", "", &container, 2, 31, kImageSize},
      {"start-update unanswered", "start-update-fails", &container, 2, 30, kImageSize},
      {"real length differs from the header", "", &longer, 3, 0, 0},
      {"damaged payload", "", &damaged, 3, 0, 0},
      {"no container file", "", nullptr, 3, 0, 0},
      {"player removed during the write", "remove-during-write", &container, 3, 0, 0},
      {"short write", "short-write", &container, 3, 11, kLegacyWriteChunk / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(std::string(R"([{"id": "p", "faults": [")") + c.fault + R"("]}])");
    ASSERT_EQ(Ovx_OpenDevice(), 1);
    const std::string path = temp_ / "fw.cvx";
    // Removes the previous round's file, so the null-file case really has none.
    std::remove(path.c_str());
    if (c.file) WriteBytes(path, *c.file);

    CLegacyPlayer player;
    player.BeginUpdateJob(path);
    auto job = player.CurrentJob();
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return job->finished == 1; }));
    EXPECT_EQ(job->phase, c.phase);
    EXPECT_EQ(job->statusCode, c.statusCode);
    const auto received = players_->Image("p");
    EXPECT_EQ(received.size(), c.imageBytes);
    // Compares only what arrived, so a case with nothing received passes trivially.
    EXPECT_TRUE(std::equal(received.begin(), received.end(), image.begin()));
    if (c.phase == 2) {
      EXPECT_EQ(job->progress, 100);
    }
    player.EndJob();
    // Ending the job clears the player's current job.
    EXPECT_EQ(player.CurrentJob(), nullptr);
  }
}

TEST_F(LegacyWorld, JobsOfOnePlayerRunOneAfterTheOther) {
  Load(R"([{"id": "p"}])");
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  const auto first = Pattern(kImageSize), second = Pattern(kImageSize + 1);
  WriteBytes(temp_ / "a.cvx", BuildContainer(first));
  WriteBytes(temp_ / "b.cvx", BuildContainer(second));
  CLegacyPlayer player;
  player.BeginUpdateJob(temp_ / "a.cvx");
  auto a = player.CurrentJob();
  player.BeginUpdateJob(temp_ / "b.cvx");
  auto b = player.CurrentJob();
  ASSERT_NE(a, b);
  // Both jobs were begun before either finished, yet the player ends with the second image whole.
  // That is 20001 bytes in 41 units of 500.
  ASSERT_TRUE(WaitUntil([&] { return a->finished == 1 && b->finished == 1; }));
  EXPECT_EQ(a->phase, 2);
  EXPECT_EQ(b->phase, 2);
  EXPECT_EQ(players_->UpdatesStarted("p"), 2);
  const auto received = players_->Image("p");   // the second image, whole: no interleaved writes
  ASSERT_EQ(received.size(), 41 * 500u);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), received.begin()));
}

TEST_F(LegacyWorld, JobPathsTheRecordCannotHold) {
  Load(R"([{"id": "p"}])");
  CLegacyPlayer player;
  player.BeginUpdateJob("");
  EXPECT_EQ(player.CurrentJob(), nullptr);
  // An empty path starts no job. A 1024-character path gets a job that is already finished in
  // phase 3.
  player.BeginUpdateJob(std::string(1024, 'x'));
  auto job = player.CurrentJob();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->finished, 1);
  EXPECT_EQ(job->phase, 3);
}

namespace {

// Answers each write as told and notes the job's progress and phase as the next write begins.
class CScriptedPort : public ILegacyWriterPort {
 public:
  CScriptedPort(LegacyUpdateJob& job, std::vector<std::int64_t> answers) : job_(job), answers_(std::move(answers)) {}
  void AskName() override { ++names; }
  // Records the job's progress and phase as each write begins. A negative scripted answer reports
  // all given bytes; at() fails if more writes come than answers.
  std::uint32_t Write(const std::uint8_t*, std::uint32_t size) override {
    seen.emplace_back(job_.progress.load(), job_.phase.load());
    sizes.push_back(size);
    const std::int64_t a = answers_.at(sizes.size() - 1);
    return a < 0 ? size : static_cast<std::uint32_t>(a);
  }
  void CloseFileAndFolder() override { ++closes; }
  // Counts the call and answers 5. The cases expect status 35 after a complete write.
  std::uint32_t StartUpdate() override { return ++starts, 5; }

  int names = 0, closes = 0, starts = 0;
  std::vector<std::pair<int, int>> seen;
  std::vector<std::uint32_t> sizes;

 private:
  LegacyUpdateJob& job_;
  std::vector<std::int64_t> answers_;   // -1: all given bytes
};

}  // namespace

TEST(LegacyUpdateWriter, ProgressAndTheStepsAfterEachWrite) {
  testutil::TempDir temp;
  WriteBytes(temp / "fw.cvx", BuildContainer(Pattern(kImageSize)));
  struct Case {
    const char* what;
    std::vector<std::int64_t> answers;
    int phase, statusCode, progress, closes, starts;
  };
  const Case cases[] = {
      {"all written", {-1, -1}, 2, 35, 100, 0, 1},
      {"second write fails", {-1, 0}, 3, 0, 81, 0, 0},
      {"second write short", {-1, 100}, 3, 11, 82, 1, 0},
      {"driver claims more than given", {-1, 1u << 30}, 2, 35, 100, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LegacyUpdateJob job;
    job.imagePath = temp / "fw.cvx";
    CScriptedPort port(job, c.answers);
    RunLegacyUpdateJob(job, port);
    EXPECT_EQ(port.names, 1);
    EXPECT_EQ(port.sizes, (std::vector<std::uint32_t>{16384, kImageSize - 16384}));
    EXPECT_EQ(port.seen.front(), std::make_pair(0, 0));
    // 16384 * 100 / 20000 = 81.92, truncated to 81, with phase 1 during writing and 0 before the
    // first write.
    EXPECT_EQ(port.seen.back(), std::make_pair(81, 1));   // 16384 of 20000 bytes
    EXPECT_EQ(job.phase, c.phase);
    EXPECT_EQ(job.statusCode, c.statusCode);
    // A 100-byte short second write gives (16384 + 100) * 100 / 20000 = 82 and one close but no
    // start. A failed write stays at 81 with neither, and an over-large answer counts as complete.
    EXPECT_EQ(job.progress, c.progress);
    EXPECT_EQ(job.finished, 1);
    EXPECT_EQ(port.closes, c.closes);
    EXPECT_EQ(port.starts, c.starts);
  }
}
