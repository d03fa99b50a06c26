// The download page on the offscreen platform: what UM_PACKAGE_DONE leads
// to, the device summary, and a whole run of its worker against nginx.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/BoxAnswerer.h"
#include "TestUtil.h"
#include "ZipBuilder.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "shell/Messages.h"
#include "shell/PercentBar.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "update/DownloadPage.h"

namespace {

constexpr int kWaitMs = 15000;   // only keeps a broken run from hanging

using Answerer = testutil::CBoxAnswerer;

// Only the download page is real: the pages it leads to are plain pages here.
std::unique_ptr<CWizardPage> MakePage(int id, CUpdaterHostDlg& host) {
  if (id == IDD_DOWNLOAD) return std::make_unique<CDownloadPage>(host);
  return std::make_unique<CWizardPage>(id, host);
}

class DownloadPageTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string json = R"({"os": {"platform": "nt", "major": 5, "minor": 1}})";
    platform = std::make_unique<PlatformContext>(CreateSimPlatform(ParseWorld(json, temp / "world.json")));
    host = std::make_unique<CUpdaterHostDlg>(*platform, 5, MakePage);
  }
  void TearDown() override {
    host.reset();   // waits for the worker
  }
  UpdateContext& Ctx() { return host->Context(); }
  CDownloadPage& Page() { return *static_cast<CDownloadPage*>(host->Page(IDD_DOWNLOAD)); }
  int Current() { return host->GetCurrentPage() ? host->GetCurrentPage()->DialogId() : 0; }
  // Shows the page with a worker that ends at once (a mode change without a target).
  void ShowIdle() {
    Ctx().operationKind = kModeChange;
    Ctx().targetMode = kTargetUnchanged;
    host->ShowPage(&Page());
  }

  testutil::TempDir temp;
  std::unique_ptr<PlatformContext> platform;
  std::unique_ptr<CUpdaterHostDlg> host;
};

TEST_F(DownloadPageTest, PackageDoneLeadsToTheOutcomePages) {
  const struct {
    const char* what;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    int burnKey, recovery;
    int page;   // 0: stays with "< Back" enabled
  } cases[] = {
      {"no room", 0, 8, 0, 0, IDD_NO_SPACE},
      {"connection lost", 0, 12163, 0, 0, IDD_CONNECTION_REQUIRED},
      {"reported failure", 0, 0, 0, 0, 0},
      {"other failure number", 0, 12002, 0, 0, 0},
      {"success", 1, 0, 0, 0, IDD_INSTALL},
      {"success, burn key", 1, 0, 1, 0, IDD_FORMAT_WARNING},
      {"success, Recovery", 1, 0, 0, 1, IDD_FORMAT_WARNING},
  };
  for (const auto& c : cases) {
    ShowIdle();
    Ctx().burnKeyRequired = c.burnKey;
    Ctx().recoveryChosen = c.recovery;
    QPushButton* back = Page().Button(IDC_BACK);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled()) << c.what;
    PostWizardMessage(&Page(), UM_PACKAGE_DONE, c.wParam, c.lParam);
    if (c.page == 0) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return back->isEnabled(); }, kWaitMs)) << c.what;
      EXPECT_EQ(Current(), IDD_DOWNLOAD) << c.what;
      continue;
    }
    if (c.wParam == 1) {
      QCoreApplication::processEvents();
      EXPECT_EQ(Current(), IDD_DOWNLOAD) << c.what << ": success waits a moment before going on";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Current() == c.page; }, kWaitMs)) << c.what;
  }
}

// Success must not move the user off a page reached later: the user gets to IDD_CANCELLED while
// the pause runs and has to stay there after it has passed.
TEST_F(DownloadPageTest, CancelWhileSuccessWaitsKeepsTheUserOnTheCancelledPage) {
  ShowIdle();
  PostWizardMessage(&Page(), UM_PACKAGE_DONE, 1, 0);
  // One pass of the event loop delivers UM_PACKAGE_DONE, so the delayed move to the next page is
  // already pending when the cancel happens.
  QCoreApplication::processEvents();
  host->ShowPage(host->Page(IDD_CANCELLED));   // Cancel -> Yes during the pause
  // 1500 ms of event loop is the window in which the test expects the pending step to have fired.
  QTest::qWait(1500);
  EXPECT_EQ(Current(), IDD_CANCELLED);
}

// SummaryTexts derives all three lines from the context alone. Operation 0 shows newVersion and no
// mode on either line. Operation 1 shows crossVersion. Operation 2 picks the version by target
// mode 1, 2 or 3 (msc, mtp, pfd), and target 0 leaves the new line empty. Device kinds 1, 2 and 4
// name MTP, MSC(UMS) and MTP(PFD).
TEST_F(DownloadPageTest, DeviceSummaryByOperation) {
  const struct {
    int operation, deviceKind, targetMode;
    const char* current;
    const char* next;
  } cases[] = {
      {0, 2, 0, "Current Firmware : v1.02", "New Firmware : v1.12b"},
      {1, 2, 0, "Current Firmware : v1.02 MSC(UMS)", "New Firmware : v2.0 MTP"},
      {1, 1, 0, "Current Firmware : v1.02 MTP", "New Firmware : v2.0 MSC(UMS)"},
      {2, 4, 1, "Current Firmware : v1.02 MTP(PFD)", "New Firmware : v3.1 MSC(UMS)"},
      {2, 2, 2, "Current Firmware : v1.02 MSC(UMS)", "New Firmware : v3.2 MTP"},
      {2, 1, 3, "Current Firmware : v1.02 MTP", "New Firmware : v3.3 MTP(PFD)"},
      {2, 1, 0, "Current Firmware : v1.02 MTP", ""},
  };
  UpdateContext& ctx = Ctx();
  ctx.modelName = "Corvan A20";
  ctx.currentVersion = "1.02";
  // Appears as "v1.12b" in the first row: the text from the first '-' on is gone and the letter is
  // lower-cased.
  ctx.newVersion = "1.12B-EU-Beta";
  ctx.crossVersion = "2.0";
  // These are comma expressions: three assignments on one line, one version for each target mode.
  ctx.mscVersion = "3.1", ctx.mtpVersion = "3.2", ctx.pfdVersion = "3.3";
  for (const auto& c : cases) {
    ctx.operationKind = OperationKind(c.operation), ctx.deviceKind = DeviceKind(c.deviceKind),
        ctx.targetMode = TargetMode(c.targetMode);
    const DeviceSummary s = SummaryTexts(ctx);
    EXPECT_EQ(s.device, "Your Device : Corvan A20");
    EXPECT_EQ(s.current, c.current) << c.operation << "/" << c.deviceKind;
    EXPECT_EQ(s.next, c.next) << c.operation << "/" << c.targetMode;
  }
}

// Runs the page's real worker against files that nginx serves, with the simulated registry
// pointing the cache folder at the test's own directory.
class DownloadRunTest : public DownloadPageTest {
 protected:
  void SetUp() override {
    DownloadPageTest::SetUp();
    std::filesystem::create_directories(temp / "cache");
    // The value named "cache" under this key names the folder the run writes into; here it is
    // temp/cache, created just above.
    platform->registry->SetValue(RegRoot::HKCU, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                 "cache", RegValue::Str(temp / "cache"));
    Ctx().deviceKind = kLegacyPlayer;   // a legacy player: no room check
    // This is the section that kFirmwareInf knows for a normal update, so the run's evaluation can
    // succeed.
    Ctx().infSectionName = "Corvan_A20_ENG_UMS_EU_1024";
  }
  // Builds the zip in temp, publishes it under "page/" in nginx's document tree and points
  // firmwareUrl at the published copy.
  void Serve(const std::string& name, const package_test::Members& members) {
    const std::string zip = temp / name;
    ASSERT_TRUE(package_test::WriteZip(zip, members));
    testutil::PutDocFile("page/" + name, testutil::ReadFile(zip));
    Ctx().firmwareUrl = testutil::NginxUrl("page/" + name);
  }
};

// firmware.inf lists a20boot.mi4, a20sys.mi4 and version.inf, so with all three present the run
// reaches the install page with that list in the section's order.
TEST_F(DownloadRunTest, WholeRunReachesTheInstallPage) {
  Serve("ok.zip", {{"firmware.inf", package_test::kFirmwareInf}, {"a20boot.mi4", std::string(40000, 'b')},
                   {"a20sys.mi4", "s"}, {"version.inf", "v"}});
  host->ShowPage(&Page());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Current() == IDD_INSTALL; }, kWaitMs));
  EXPECT_EQ(Page().Bar()->Text(), "100 %");
  EXPECT_EQ(Ctx().installFileList, (std::vector<std::string>{"a20boot.mi4", "a20sys.mi4", "version.inf"}));
}

// The player is reset from this thread while the worker is still downloading. The run must still
// reach the install page with no message box and with the full install list.
TEST_F(DownloadRunTest, PlayerUnpluggedDuringTheDownloadDoesNotChangeItsEvaluation) {
  Answerer answerer;
  Serve("slow.zip", {{"firmware.inf", package_test::kFirmwareInf}, {"a20boot.mi4", std::string(40000, 'b')},
                     {"a20sys.mi4", "s"}, {"version.inf", "v"}});
  host->ShowPage(&Page());
  Ctx().OnPlayerRemoved();   // the user-interface thread's reset, while the worker runs
  EXPECT_TRUE(QTest::qWaitFor([&] { return Current() == IDD_INSTALL; }, kWaitMs));
  // gtest streams the message only when the check fails, so texts[0] is read only when a box was
  // shown.
  EXPECT_TRUE(answerer.texts.empty()) << answerer.texts[0];
  EXPECT_EQ(Ctx().installFileList, (std::vector<std::string>{"a20boot.mi4", "a20sys.mi4", "version.inf"}));
}

// a20boot.mi4 is listed in firmware.inf but missing from the zip. The evaluation therefore fails
// with a single box naming Error 2007, and the user stays on the download page with "< Back"
// enabled.
TEST_F(DownloadRunTest, MissingFileShowsError2007AndEnablesBack) {
  Answerer answerer;
  Serve("short.zip", {{"firmware.inf", package_test::kFirmwareInf}, {"a20sys.mi4", "s"}});
  host->ShowPage(&Page());
  QPushButton* back = Page().Button(IDC_BACK);
  EXPECT_TRUE(QTest::qWaitFor([&] { return back->isEnabled(); }, kWaitMs));
  ASSERT_EQ(answerer.texts.size(), 1u);
  EXPECT_NE(answerer.texts[0].find("Error 2007"), std::string::npos) << answerer.texts[0];
  EXPECT_EQ(Current(), IDD_DOWNLOAD);
}

// The server sends 3000 bytes, stalls 1000 ms, then sends the rest. Leaving the page inside that
// stall must stop the transfer with one box and remove the partial slow.zip.
TEST_F(DownloadRunTest, GoingBackStopsTheTransfer) {
  Answerer answerer;
  std::string body(20000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  // The server pauses after a part, so the user leaves while the transfer runs.
  auto script = testutil::CScriptedServer::DropAfter(body, 3000);
  // The script's last step becomes a stall and the remainder of the body is appended, so the
  // server pauses after 3000 bytes and only then sends the rest.
  script.back() = testutil::CScriptedServer::Stall(1000);
  script.push_back(testutil::CScriptedServer::Send(body.substr(3000)));
  testutil::CScriptedServer server(script);
  Ctx().firmwareUrl = server.Url("/slow.zip");
  host->ShowPage(&Page());
  // Any bar text means the transfer has started, so the user leaves in the middle of it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Page().Bar()->Text().empty(); }, kWaitMs));
  host->ShowPage(host->Page(IDD_WELCOME));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.texts.empty(); }, kWaitMs));
  EXPECT_EQ(answerer.texts[0], "Download is failed.");
  EXPECT_EQ(Current(), IDD_WELCOME);
  EXPECT_FALSE(std::filesystem::exists(temp / "cache/slow.zip"));
}

}  // namespace
