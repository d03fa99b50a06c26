// The package worker over the real network stack (nginx, a scripted server
// for a dropped connection) with real zip files, and fakes for the player's room.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <filesystem>

#include "TestUtil.h"
#include "FakeVolumes.h"
#include "ZipBuilder.h"
#include "platform/FileSystem.h"
#include "platform/Internet.h"
#include "platform/Volumes.h"
#include "shell/UpdateContext.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "shell/WorkerThread.h"
#include "update/PackageWorker.h"

using package_test::FakeVolumes;
using package_test::Members;
using testutil::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

// Records the bar's texts; leaves the page after a number of blocks, or holds at its worker's gate.
class Recorder : public IPackageProgress {
 public:
  std::vector<std::string> texts;
  int leaveAfterBlocks = -1;
  CWorkerThread* gate = nullptr;
  // Atomic because, in the Hold tests, Progress runs on the worker thread while the test thread
  // reads the count.
  std::atomic<int> blocks{0};
  // Reports at position 0 are not counted, so blocks counts only reports made after data has
  // arrived.
  void Progress(std::uint64_t position, std::uint64_t, const std::string& text) override {
    if (position > 0) ++blocks;
    texts.push_back(text);
  }
  // A false from the gate ends the transfer before the block limit is consulted. With
  // leaveAfterBlocks 3, the transfer goes on while blocks is 0, 1 or 2 and stops from the third
  // block on; -1 never stops it.
  bool Checkpoint() override {
    if (gate && !gate->Checkpoint()) return false;
    return leaveAfterBlocks < 0 || blocks < leaveAfterBlocks;
  }
};

// The members use folders with both separators and mixed case, plus a folder entry, a readme and
// a20burn.mi4. Extraction flattens them to bare names, and the folder entry, whose bare name is
// empty, yields no file.
const Members kPackage = {
    {"A20/", ""},
    {"A20/Firmware.INF", package_test::kFirmwareInf},
    {"A20/bin\\A20BOOT.mi4", std::string(3000, 'b')},
    {"a20sys.mi4", std::string(1500, 's')},
    {"docs/README.TXT", "read me"},
    {"version.inf", "[A20_SYSTEM]\r\n"},
    {"a20burn.mi4", "burn"},
};

class PackageWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(cache);
    volumes.space = DiskSpace{8 * kGiB, 5 * kGiB};
    ctx.deviceKind = kMassStoragePlayer;
    ctx.drivePath = "E:";
    ctx.infSectionName = "Corvan_A20_ENG_UMS_EU_1024";
    // The run sets this to 1 after a download and to 0 after a dropped connection, as the tests
    // check.
    ctx.networkAvailable = 7;
  }
  // Serves `members` as a zip under this test's own name; returns its address.
  std::string Serve(const Members& members, int method = Z_DEFLATED, const std::string& suffix = "") {
    const std::string zip = temp / "made.zip";
    EXPECT_TRUE(package_test::WriteZip(zip, members, method));
    const std::string path = std::string("package/") + testing::UnitTest::GetInstance()->current_test_info()->name() + suffix + ".zip";
    testutil::PutDocFile(path, testutil::ReadFile(zip));
    return testutil::NginxUrl(path);
  }
  PackageOutcome Run() {
    PackageServices services{*internet, volumes, *files, nullptr, 5, cache};
    return RunPackageWorker(ctx, services, progress);
  }
  // Short connect and stall limits keep a failing transfer from holding a test for long.
  static InternetSettings Quick() {
    InternetSettings s;
    s.connectTimeoutSeconds = 5;
    s.stallSeconds = 5;
    return s;
  }

  TempDir temp;
  const std::string cache = temp / "cache";
  FakeVolumes volumes;
  std::unique_ptr<IFileSystem> files = CreateHostFileSystem(volumes);
  std::unique_ptr<IInternet> internet = CreateCurlInternet(Quick());
  UpdateContext ctx;
  Recorder progress;
};

// wParam and lParam are compared only when the outcome posts a message.
void ExpectOutcome(const PackageOutcome& o, int warning, bool post, std::uintptr_t w, std::intptr_t l,
                   const std::string& what = "") {
  EXPECT_EQ(o.warning, warning) << what;
  EXPECT_EQ(o.post, post) << what;
  if (post) {
    EXPECT_EQ(o.wParam, w) << what;
    EXPECT_EQ(o.lParam, l) << what;
  }
}

// Both stale lists must be replaced, not appended to; success posts wParam 1 with lParam 0.
TEST_F(PackageWorkerTest, OnlinePackageIsExtractedFlatAndListedInOrder) {
  ctx.firmwareUrl = Serve(kPackage);
  ctx.extractedFileList = {"stale"};
  ctx.installFileList = {"stale"};
  ExpectOutcome(Run(), 0, true, 1, 0);
  EXPECT_EQ(ctx.networkAvailable, 1);
  EXPECT_EQ(ctx.extractedFileList,
            (std::vector<std::string>{"Firmware.INF", "A20BOOT.mi4", "a20sys.mi4", "README.TXT", "version.inf", "a20burn.mi4"}));
  // The install list uses the lower-case names written in firmware.inf, in the section's order.
  EXPECT_EQ(ctx.installFileList, (std::vector<std::string>{"a20boot.mi4", "a20sys.mi4", "version.inf"}));
  EXPECT_EQ(ctx.readmePath.get(), cache + "\\README.TXT");
  EXPECT_EQ(testutil::ReadFile(cache + "/A20BOOT.mi4"), std::string(3000, 'b'));
  EXPECT_EQ(testutil::ReadFile(cache + "/README.TXT"), "read me");
  EXPECT_FALSE(fs::exists(cache + "/A20"));   // no folders of the archive
  ASSERT_FALSE(progress.texts.empty());
  EXPECT_EQ(progress.texts.back(), "100 %");
  // The download itself stays under the address's last name.
  EXPECT_TRUE(fs::exists(cache + "/OnlinePackageIsExtractedFlatAndListedInOrder.zip"));
  // When the updater ends, the extracted files go; the download stays.
  DeleteExtractedFiles(*files, cache, ctx.extractedFileList);
  EXPECT_TRUE(ctx.extractedFileList.empty());
  EXPECT_FALSE(fs::exists(cache + "/A20BOOT.mi4"));
  EXPECT_FALSE(fs::exists(cache + "/README.TXT"));
  EXPECT_TRUE(fs::exists(cache + "/OnlinePackageIsExtractedFlatAndListedInOrder.zip"));
}

// Each row gets an empty cache, so no file from an earlier row counts. Failures post wParam 0 and
// lParam 0 with the row's warning, and a zip without firmware.inf fails with no warning.
TEST_F(PackageWorkerTest, PackageFaultsEndWithTheirMessage) {
  const struct {
    const char* what;
    std::string url;
    int warning;
  } cases[] = {
      {"a listed file is missing", Serve({{"firmware.inf", package_test::kFirmwareInf}, {"a20sys.mi4", "s"}}, Z_DEFLATED, "-short"), 153},
      {"no firmware.inf at all: no message", Serve({{"a20sys.mi4", "s"}}, Z_DEFLATED, "-noinf"), 0},
      {"not a zip", [&] {
         testutil::PutDocFile("package/notzip.zip", "PK but not really");
         return testutil::NginxUrl("package/notzip.zip");
       }(), 152},
      {"no such file on the server", testutil::NginxUrl("package/missing.zip"), 138},
      {"address without a file name", testutil::NginxUrl("package/"), 152},
  };
  for (const auto& c : cases) {
    fs::remove_all(cache);
    fs::create_directories(cache);
    ctx.firmwareUrl = c.url;
    ExpectOutcome(Run(), c.warning, true, 0, 0, c.what);
  }
}

// Every address is tried through each operation and target that selects its own address field.
// Each run must end with 152, an empty cache and escape.zip unchanged.
TEST_F(PackageWorkerTest, HostileAddressesWriteNothingAnywhere) {
  // A climb out of the cache folder reaches the test folder's "escape.zip".
  const std::string hostile[] = {"http://127.0.0.1:1/..\\escape.zip", "http://127.0.0.1:1/..\\..\\..\\escape.zip",
                                 "http://127.0.0.1:1/%2e%2e%5cescape.zip", "http://127.0.0.1:1/..",
                                 "http://127.0.0.1:1/a%2f..%2f..%2fescape.zip"};
  struct Route {
    int operation, target;
    // Pointer to the context field this route's address goes into; ctx.*r.address assigns through
    // it.
    std::string UpdateContext::*address;
  } routes[] = {{0, 0, &UpdateContext::firmwareUrl}, {1, 0, &UpdateContext::crossUrl},
                {2, 1, &UpdateContext::toMscUrl},    {2, 2, &UpdateContext::toMtpUrl},
                {2, 3, &UpdateContext::toPfdUrl}};
  testutil::WriteFile(temp / "escape.zip", "the user's");
  for (const std::string& url : hostile)
    for (const Route& r : routes) {
      // ctx is reused across runs, so fields set for earlier routes keep their values; the field
      // set next is the one paired with this operation and target.
      ctx.operationKind = OperationKind(r.operation), ctx.targetMode = TargetMode(r.target);
      ctx.*r.address = url;
      ExpectOutcome(Run(), 152, true, 0, 0, url);
      EXPECT_TRUE(fs::is_empty(cache)) << url;
      EXPECT_EQ(testutil::ReadFile(temp / "escape.zip"), "the user's") << url;
    }
}

// A stored member (method 0) puts the 4000 's' bytes verbatim into the zip, so changing one of
// them breaks the CRC check and nothing else.
TEST_F(PackageWorkerTest, DamagedMemberLeavesNoFile) {
  const std::string zip = temp / "damaged.zip";
  ASSERT_TRUE(package_test::WriteZip(zip, {{"firmware.inf", package_test::kFirmwareInf},
                                           {"a20sys.mi4", std::string(4000, 's')}}, 0));
  std::string bytes = testutil::ReadFile(zip);
  bytes[bytes.find(std::string(100, 's')) + 50] = 'X';   // stored data no longer matches its CRC
  testutil::PutDocFile("package/damaged.zip", bytes);
  ctx.firmwareUrl = testutil::NginxUrl("package/damaged.zip");
  ExpectOutcome(Run(), 152, true, 0, 0);
  EXPECT_FALSE(fs::exists(cache + "/a20sys.mi4"));
}

// WriteLyingZip stores 4000 bytes under a declared size and CRC. Row one declares 8000 bytes with
// their CRC; row two declares 0xFFFFFFF0 bytes with the true CRC. Both rows must fail with 152 and
// leave no a20sys.mi4.
TEST_F(PackageWorkerTest, MemberThatIsNotWhatItDeclaresLeavesNoFile) {
  const std::string data(4000, 's'), twice(8000, 's');
  const struct {
    const char* what;
    std::uint64_t size;
    std::uint32_t crc;
  } cases[] = {
      {"shorter than declared", twice.size(), package_test::Crc(twice)},
      {"declares 4 GiB", 0xFFFFFFF0ull, package_test::Crc(data)},
  };
  for (const auto& c : cases) {
    fs::remove_all(cache);
    fs::create_directories(cache);
    const std::string zip = temp / "lying.zip";
    // Removed first so each row writes a new zip.
    fs::remove(zip);
    ASSERT_TRUE(package_test::WriteLyingZip(zip, "a20sys.mi4", data, c.size, c.crc)) << c.what;
    testutil::PutDocFile("package/lying.zip", testutil::ReadFile(zip));
    ctx.firmwareUrl = testutil::NginxUrl("package/lying.zip");
    ExpectOutcome(Run(), 152, true, 0, 0, c.what);
    EXPECT_FALSE(fs::exists(cache + "/a20sys.mi4")) << c.what;
  }
}

// The package carries A20_POST_ENG.TXT, whose bare name equals the side file's name once case is
// ignored. The run fails with 152 and the side file keeps its text.
TEST_F(PackageWorkerTest, PackageNeverReplacesACheckedSideFile) {
  testutil::WriteFile(cache + "/a20_post_eng.txt", "checked text");
  ctx.postReadmePath = cache + "\\a20_post_eng.txt";
  Members members = kPackage;
  members.push_back({"docs/A20_POST_ENG.TXT", "#!/bin/sh\n"});
  ctx.firmwareUrl = Serve(members);
  ExpectOutcome(Run(), 152, true, 0, 0);
  EXPECT_EQ(testutil::ReadFile(cache + "/a20_post_eng.txt"), "checked text");
}

// Expected outcomes are {warning, post, wParam, lParam}. An online lack of room posts lParam 8,
// the value the page's "no room" row turns into IDD_NO_SPACE. Manual packages report without
// posting, and an unreadable drive gives them no warning at all.
TEST_F(PackageWorkerTest, RoomChecks) {
  const std::string url = Serve(kPackage);
  const std::string localZip = temp / "picked.zip";
  ASSERT_TRUE(package_test::WriteZip(localZip, kPackage));
  const struct {
    const char* what;
    int deviceKind, recovery, manual;
    std::optional<DiskSpace> space;
    PackageOutcome expected;
  } cases[] = {
      {"online, drive too small", 2, 0, 0, DiskSpace{kGiB, 100}, {167, true, 0, 8}},
      {"online, drive unreadable", 2, 0, 0, std::nullopt, {167, true, 0, 8}},
      {"online, more than 4 GiB free", 2, 0, 0, DiskSpace{8 * kGiB, 5 * kGiB}, {0, true, 1, 0}},
      {"online, Recovery formats first", 2, 1, 0, DiskSpace{kGiB, 0}, {0, true, 1, 0}},
      {"online, legacy player: no check", 3, 0, 0, DiskSpace{kGiB, 0}, {0, true, 1, 0}},
      {"online, MTP module missing", 1, 0, 0, DiskSpace{8 * kGiB, 5 * kGiB}, {166, false, 0, 0}},
      {"manual, drive too small even with Recovery", 2, 1, 1, DiskSpace{kGiB, 100}, {167, false, 0, 0}},
      {"manual, drive full or unreadable: silent", 2, 0, 1, std::nullopt, {0, false, 0, 0}},
      {"manual, enough room", 2, 0, 1, DiskSpace{kGiB, kGiB}, {0, true, 1, 0}},
  };
  for (const auto& c : cases) {
    ctx.deviceKind = DeviceKind(c.deviceKind);
    ctx.recoveryChosen = c.recovery;
    ctx.manualPackage = c.manual;
    ctx.localPackagePath = localZip;
    ctx.firmwareUrl = url;
    volumes.space = c.space;
    // Cleared so that a row's list cannot come from an earlier row.
    ctx.installFileList.clear();
    const PackageOutcome o = Run();
    ExpectOutcome(o, c.expected.warning, c.expected.post, c.expected.wParam, c.expected.lParam, c.what);
  }
}

// The member is stored, so the 200000-byte download spans several blocks. The recorder stops it at
// the third, which gives 160, no partial zip and no extracted files.
TEST_F(PackageWorkerTest, LeavingThePageStopsTheTransfer) {
  ctx.firmwareUrl = Serve({{"big.bin", std::string(200000, 'x')}}, 0);
  progress.leaveAfterBlocks = 3;
  ExpectOutcome(Run(), 160, true, 0, 0);
  EXPECT_EQ(progress.blocks, 3);
  EXPECT_FALSE(fs::exists(cache + "/LeavingThePageStopsTheTransfer.zip"));   // no partial package
  EXPECT_TRUE(ctx.extractedFileList.empty());
}

TEST_F(PackageWorkerTest, HoldStopsTheTransferUntilReleased) {
  ctx.firmwareUrl = Serve(kPackage);
  CWorkerThread worker;
  progress.gate = &worker;
  worker.Hold(true);   // the cancel question is open
  std::atomic<bool> done{false};
  PackageOutcome outcome;
  worker.Start([&](CWorkerThread&) {
    outcome = Run();
    done = true;
  });
  // 300 ms for the worker to get past its gate if holding did not work; no block may arrive in
  // that time.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done);
  EXPECT_EQ(progress.blocks, 0);
  // Releasing the gate lets the same run carry on to the normal success outcome.
  worker.Hold(false);
  worker.Join();
  ExpectOutcome(outcome, 0, true, 1, 0);
}

// Stop must end a worker held at its gate: the test only gets past Stop if it returns, and no data
// may have been transferred.
TEST_F(PackageWorkerTest, StopWhileHeldLeavesTheTransfer) {
  ctx.firmwareUrl = Serve(kPackage);
  CWorkerThread worker;
  progress.gate = &worker;
  worker.Hold(true);
  PackageOutcome outcome;
  worker.Start([&](CWorkerThread&) { outcome = Run(); });
  worker.Stop();   // the page went while the question was open: the worker must not stay held
  EXPECT_EQ(progress.blocks, 0);
  EXPECT_TRUE(ctx.extractedFileList.empty());
}

// The stored zip is dropped after 2000 bytes. The outcome posts wParam 0 with lParam 12163, the
// pair the page's "connection lost" row sends to IDD_CONNECTION_REQUIRED, and the partial p.zip is
// removed.
TEST_F(PackageWorkerTest, ConnectionLostMidDownload) {
  const std::string zip = temp / "p.zip";
  ASSERT_TRUE(package_test::WriteZip(zip, kPackage, 0));
  testutil::CScriptedServer server(testutil::CScriptedServer::DropAfter(testutil::ReadFile(zip), 2000));
  ctx.firmwareUrl = server.Url("/p.zip");
  ExpectOutcome(Run(), 0, true, 0, 12163);
  EXPECT_EQ(ctx.networkAvailable, 0);
  EXPECT_FALSE(fs::exists(cache + "/p.zip"));
}

TEST_F(PackageWorkerTest, ModeChangeTakesTheTargetsAddress) {
  ctx.operationKind = kModeChange;
  ctx.recoveryChosen = 1;
  ctx.targetMode = kTargetUnchanged;   // no target: ends at once, nothing posted
  ExpectOutcome(Run(), 0, false, 0, 0);
  ctx.targetMode = kTargetMsc;
  ctx.toMscUrl = Serve(kPackage);
  // Recovery selects the burn-key set, so a20burn.mi4 heads the list.
  ExpectOutcome(Run(), 0, true, 1, 0);
  EXPECT_EQ(ctx.installFileList.front(), "a20burn.mi4");
  // The package has no "_TOMTP" section: refused although the files are there.
  ctx.targetMode = kTargetMtp;
  ctx.toMtpUrl = ctx.toMscUrl;
  // A legacy player skips the room check, so the 148 can only come from the catalogue's missing
  // section.
  ctx.deviceKind = kLegacyPlayer;
  ExpectOutcome(Run(), 148, true, 0, 0);
}

}  // namespace
