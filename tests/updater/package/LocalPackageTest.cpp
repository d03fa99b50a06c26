// The package the user picked, on real zip files in a real cache folder:
// what is accepted, what is refused and told, and that a refused package
// leaves the record as the server's catalogue set it.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "FakeVolumes.h"
#include "TestUtil.h"
#include "ZipBuilder.h"
#include "platform/FileSystem.h"
#include "platform/Internet.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/UiPort.h"
#include "shell/UpdateContext.h"
#include "update/LocalPackage.h"
#include "update/PackageWorker.h"

using package_test::FakeVolumes;
using package_test::Members;
using testutil::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

// Records the string ids of warnings and the dialog ids of region questions. Message boxes answer
// IDOK and every region question gets regionAnswer.
class RecordingUi : public IUiPort {
 public:
  std::vector<int> warnings;
  std::vector<int> questions;
  std::string regionAnswer = "FRE";
  int MessageBox(const std::string&, const std::string&, unsigned) override { return IDOK; }
  void ShowWarning(int stringId, const std::string&) override { warnings.push_back(stringId); }
  bool ShowPage(int) override { return true; }
  void PostToPage(int, unsigned, std::uintptr_t, std::intptr_t) override {}
  void CloseHost() override {}
  std::string AskRegion(int dialogId) override {
    questions.push_back(dialogId);
    return regionAnswer;
  }
};

// The package's catalogue. Player sections say where the version file lies on the player and which
// of its sections to read. Firmware sections give version, language, mode, tuner and the burn-key
// limit; Corvan_K50 names no property section and its firmware section no tuner.
const char* const kInf =
    "[Corvan_A20]\r\n"
    "PRODUCT_IMAGE_URL = http://w/images/a20.gif\r\n"
    "SET_PROPERTY_FILE_POSITION = /SYSTEM/version.inf\r\n"
    "SET_PROPERTY_SECTION = A20_SYSTEM\r\n"
    "[Corvan_A20_ENG_UMS_EU]\r\n"
    "FIRMWARE_VERSION = 1.12\r\n"
    "FIRMWARE_LANGUAGE = ENG\r\n"
    "FIRMWARE_MODE = UMS\r\n"
    "FIRMWARE_TUNER = EU\r\n"
    "REQUIRE_BURNKEY_UNTIL = 1.02\r\n"
    "[Corvan_K50]\r\n"
    "SET_PROPERTY_FILE_POSITION = /SYSTEM/k50.bin\r\n"
    "[Corvan_K50_FRE_MT]\r\n"
    "FIRMWARE_VERSION = 2.00\r\n"
    "FIRMWARE_LANGUAGE = FRE\r\n"
    "FIRMWARE_MODE = MT\r\n";

// One context per test, filled in SetUp with what the server's catalogue chose, so a refusal can
// be seen to leave it untouched.
class LocalPackageTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(cache);
    // The second figure is the one the refusal table shrinks to 10 for "player too full".
    volumes.space = DiskSpace{8 * kGiB, 5 * kGiB};
    ctx.deviceKind = kMassStoragePlayer;
    ctx.deviceKey = "Corvan_A20";
    ctx.drivePath = "E:";
    // What the server's catalogue chose before.
    ctx.infSectionName = "Corvan_A20_ENG_UMS_EU_1024";
    ctx.newVersion = "1.10";
    ctx.versionVerdict = kVersionNewer;
    ctx.burnKeyRequired = 1;
    ctx.operationKind = kModeChange;
    // The player's version file: 1.05, with language, mode and tuner matching the
    // Corvan_A20_ENG_UMS_EU section.
    playerFiles["E:\\SYSTEM\\version.inf"] = "[A20_SYSTEM]\r\nVERSION = 1.05\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = EU\r\n";
  }
  // Writes the zip under temp; the default name has a space and an upper-case extension.
  std::string Package(const Members& members, const std::string& name = "Picked Package.ZIP") {
    const std::string path = temp / name;
    EXPECT_TRUE(package_test::WriteZip(path, members));
    return path;
  }
  // Runs ReadLocalPackage with a reader over playerFiles. A missing path or an offset past the end
  // gives nullopt, and substr cuts a request that runs past the end down to what the file holds.
  LocalPackageResult Read(const std::string& path) {
    ctx.localPackagePath = path;
    PackageServices package{*internet, volumes, *files, nullptr, 5, cache};
    LocalPackageServices services{package, ui, [this](const std::string& p, std::uint64_t offset, std::size_t length)
                                                   -> std::optional<std::string> {
      const auto file = playerFiles.find(p);
      if (file == playerFiles.end() || offset > file->second.size()) return std::nullopt;
      return file->second.substr(offset, length);
    }};
    return ReadLocalPackage(ctx, services);
  }

  TempDir temp;
  const std::string cache = temp / "cache";
  FakeVolumes volumes;
  std::unique_ptr<IFileSystem> files = CreateHostFileSystem(volumes);
  std::unique_ptr<IInternet> internet = CreateCurlInternet({});
  std::map<std::string, std::string> playerFiles;
  RecordingUi ui;
  UpdateContext ctx;
};

// The earlier extracted files are deleted. The new members are extracted flat by bare name, and
// section, versions and operation are taken from the package's own catalogue.
TEST_F(LocalPackageTest, AcceptedPackageReplacesTheEarlierOne) {
  testutil::WriteFile(cache + "/old.bin", "earlier package");
  ctx.extractedFileList = {"old.bin"};
  const LocalPackageResult r = Read(Package({{"A20/FIRMWARE.INF", kInf}, {"A20/a20sys.mi4", "sys"}}));
  EXPECT_EQ(r.accepted, 1);
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(r.productImageUrl, "http://w/images/a20.gif");
  EXPECT_FALSE(fs::exists(cache + "/old.bin"));
  // Names lose their folder but keep their case.
  EXPECT_EQ(ctx.extractedFileList, (std::vector<std::string>{"FIRMWARE.INF", "a20sys.mi4"}));
  EXPECT_EQ(testutil::ReadFile(cache + "/a20sys.mi4"), "sys");
  // The catalogue path joins the cache folder and the bare member name with a backslash.
  EXPECT_EQ(ctx.headCataloguePath, cache + "\\FIRMWARE.INF");
  // The firmware section is the package's own, without the _1024 of the catalogue's earlier
  // choice.
  EXPECT_EQ(ctx.infSectionName, "Corvan_A20_ENG_UMS_EU");
  EXPECT_EQ(ctx.newVersion, "1.12");
  EXPECT_EQ(ctx.currentVersion, "1.05");
  EXPECT_EQ(ctx.versionVerdict, kVersionNewer);
  EXPECT_EQ(ctx.burnKeyRequired, 0);   // 1.05 is past 1.02
  EXPECT_EQ(ctx.manualPackage, 1);
  EXPECT_EQ(ctx.operationKind, kFirmwareUpdate);   // a mode change on offer does not apply to the package
  EXPECT_EQ(ctx.targetMode, kTargetUnchanged);
}

// All rows share one context, so each row also shows that no earlier refusal changed it. Only the
// drive that gives no figure is refused without a warning.
TEST_F(LocalPackageTest, RefusedPackagesAreToldAndLeaveTheRecord) {
  const std::string notZip = temp / "broken.zip";
  testutil::WriteFile(notZip, "not a zip");
  const struct {
    const char* what;
    std::string path;
    std::optional<DiskSpace> space;
    int warning;   // 0: refused without a message
  } cases[] = {
      {"no zip", notZip, DiskSpace{kGiB, kGiB}, IDS_PACKAGE_INVALID},
      {"no firmware.inf", Package({{"a20sys.mi4", "sys"}}, "a.zip"), DiskSpace{kGiB, kGiB}, IDS_SELECT_VALID_FIRMWARE},
      {"not for this player", Package({{"firmware.inf", "[Corvan_B90]\r\n"}}, "b.zip"), DiskSpace{kGiB, kGiB},
       IDS_SELECT_VALID_FIRMWARE},
      {"no firmware section", Package({{"firmware.inf", "[Corvan_A20]\r\nSET_PROPERTY_SECTION = A20_SYSTEM\r\n"}}, "c.zip"),
       DiskSpace{kGiB, kGiB}, IDS_NO_UPDATE_INFO},
      {"player too full", Package({{"firmware.inf", kInf}}, "d.zip"), DiskSpace{kGiB, 10}, IDS_NO_SPACE},
      {"drive gives no figure", Package({{"firmware.inf", kInf}}, "e.zip"), std::nullopt, 0},
  };
  for (const auto& c : cases) {
    ui.warnings.clear();
    volumes.space = c.space;
    EXPECT_EQ(Read(c.path).accepted, 0) << c.what;
    // Expects exactly one warning with the row's id, or none when warning is 0.
    EXPECT_EQ(ui.warnings, c.warning ? std::vector<int>{c.warning} : std::vector<int>{}) << c.what;
    EXPECT_EQ(ctx.infSectionName, "Corvan_A20_ENG_UMS_EU_1024") << c.what;
    EXPECT_EQ(ctx.newVersion, "1.10") << c.what;
    EXPECT_EQ(ctx.burnKeyRequired, 1) << c.what;
    EXPECT_EQ(ctx.manualPackage, 0) << c.what;
    EXPECT_EQ(ctx.operationKind, kModeChange) << c.what;
  }
}

// The K50's version file gives no language, so the reader asks for the region once; the answer FRE
// selects Corvan_K50_FRE_MT.
TEST_F(LocalPackageTest, K50WithoutLanguageAsksTheRegion) {
  ctx.deviceKey = "Corvan_K50";
  // The file holds "1.00" after 585 zero bytes, padded with 20 more, and is read as 1.00, below
  // the package's 2.00.
  playerFiles["E:\\SYSTEM\\k50.bin"] = std::string(585, '\0') + "1.00" + std::string(20, '\0');
  EXPECT_EQ(Read(Package({{"firmware.inf", kInf}})).accepted, 1);
  EXPECT_EQ(ui.questions, std::vector<int>{IDD_K50_REGION});
  EXPECT_EQ(ctx.infSectionName, "Corvan_K50_FRE_MT");
  EXPECT_EQ(ctx.firmwareLanguage, "FRE");
  EXPECT_EQ(ctx.versionOnDevice, 1);
}

}  // namespace
