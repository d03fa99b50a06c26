// The format pages and their worker with a real host on the simulated world:
// FAT then FAT32, failures, the progress bar, the MTP path, the older
// systems' format dialog and the media manager check.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/BoxAnswerer.h"
#include "Pages.h"
#include "TestUtil.h"
#include "platform/Platform.h"
#include "platform/WindowFinder.h"
#include "shell/Messages.h"
#include "shell/OsKind.h"
#include "shell/PercentBar.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "update/FormatPage.h"
#include "update/FormatWorker.h"

namespace fs = std::filesystem;
using testutil::ScopedEnv;
using testutil::TempDir;

namespace {

constexpr int kWaitMs = 20000;   // only keeps a broken run from hanging
// The warning box text that the cases count after a failed format.
const std::string kFormatFailed = "Cannot format the device. Please use Windows Explorer to format the device.";

using BoxAnswerer = testutil::CBoxAnswerer;

class FormatTest : public testing::Test {
 protected:
  // Builds an XP (NT 5.1) world; each player folder holds one file, so an emptied folder shows
  // which player was formatted, and extra world sections follow after a comma.
  void Build(const std::string& sections, int osKind = WinXP) {
    fs::create_directories(temp / "vol");
    fs::create_directories(temp / "mtp");
    testutil::WriteFile(temp / "vol/old.mp3", "x");
    testutil::WriteFile(temp / "mtp/old.mp3", "x");
    platform = CreateSimPlatform(ParseWorld(R"({"os": {"platform": "nt", "major": 5, "minor": 1})" +
                                                (sections.empty() ? "" : ", " + sections) + "}",
                                            temp / "world.json"));
    WizardServices services;
    // Records each page shown and the bar text when the install page appears, so cases see the bar
    // as the format handed over.
    services.afterPageShown = [this](CUpdaterHostDlg&, CWizardPage& page) {
      shown.push_back(page.DialogId());
      if (page.DialogId() == IDD_INSTALL) barAtInstall = Bar()->Text();
    };
    host = std::make_unique<CUpdaterHostDlg>(platform, osKind, CreateWizardPage, services);
    UpdateContext& ctx = host->Context();
    ctx.deviceKind = kMassStoragePlayer;
    ctx.drivePath = "E:";
    ctx.modelName = "Corvan Z5";
    // The context starts as a mass storage player on E:; cases override the kind and drive path.
    ctx.catalogueSections = {"[0x4102_0x1113]"};
  }
  void TearDown() override { host.reset(); }

  CPercentBar* Bar() { return host->Page(IDD_FORMAT)->Bar(); }
  CFormatPage& Page() { return dynamic_cast<CFormatPage&>(*host->Page(IDD_FORMAT)); }
  // Shows the format page and waits for the page that follows it.
  int Format() {
    shown.clear();
    host->ShowPage(host->Page(IDD_FORMAT));
    // shown[0] is the format page itself and shown[1] the page after it; a timeout yields 0, which
    // matches no page.
    return QTest::qWaitFor([&] { return shown.size() > 1; }, kWaitMs) ? shown[1] : 0;
  }
  bool Emptied(const char* folder) { return fs::is_empty(temp / folder); }

  TempDir temp;
  // Points the XDG folders into the temporary folder, so settings and caches written during a run
  // stay inside it.
  ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "runtime"};
  PlatformContext platform;
  std::unique_ptr<CUpdaterHostDlg> host;
  std::vector<int> shown;
  std::string barAtInstall;
  BoxAnswerer boxes;   // the pages after the format may ask too
};

// One volume, lettered E and backed by "vol", with the given fault list.
std::string Volume(const std::string& faults) {
  return R"("volumes": [{"id": "p", "letter": "E", "folder": "vol", "faults": [)" + faults + "]}]";
}

// One MTP player stored in "mtp" with no drive letter, with the given fault list.
std::string MtpPlayer(const std::string& faults) {
  return R"("mtpPlayers": [{"id": "z30", "name": "Z30", "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#1",
            "modelName": "Corvan Z30", "firmwareVersion": "1.23", "storageFolder": "mtp", "faults": [)" +
         faults + "]}]";
}

TEST_F(FormatTest, OutcomesByPlayerAndFault) {
  struct Case {
    const char* name;
    std::string world;
    int deviceKind;
    int osKind;
    std::string drivePath;
    int next;
    const char* emptied;       // the player's folder afterwards, or null: left alone
    int progressNotices;       // every formatter callback reaches the page
    bool warning;              // message 161
  } cases[] = {
      {"healthy", Volume(""), 2, WinXP, "E:", IDD_INSTALL, "vol", 3, false},
      // FAT refused (only its result), then FAT32 with two steps and its result.
      {"refuses FAT", Volume(R"("refuse-fat")"), 2, WinXP, "E:", IDD_INSTALL, "vol", 4, false},
      {"both fail", Volume(R"("format-fails")"), 2, WinXP, "E:", IDD_WELCOME, nullptr, 2, true},
      {"legacy player fails", Volume(R"("format-fails")"), 3, WinXP, "E:", IDD_WELCOME, nullptr, 2, false},
      {"no volume: no result", "", 2, WinXP, "E:", IDD_WELCOME, nullptr, 0, true},
      {"mtp", MtpPlayer(""), 4, WinXP, "", IDD_INSTALL, "mtp", 0, false},
      {"mtp fails", MtpPlayer(R"("format-fails")"), 1, WinXP, "", IDD_WELCOME, nullptr, 0, false},
      {"format dialog", Volume(""), 2, Win2000, "E:", IDD_INSTALL, "vol", 0, false},
      // The dialog could not format: not an installation on an unformatted player.
      {"format dialog fails", Volume(R"("format-fails")"), 2, Win2000, "E:", IDD_WELCOME, nullptr, 0, true},
      {"format dialog, no letter", Volume(""), 2, Win2000, "", IDD_WELCOME, nullptr, 0, true},
  };
  // Each case builds a new world and host and tears it down at the end, so no state carries over
  // to the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.world, c.osKind);
    // The numeric kind from the table replaces the kind set by Build.
    host->Context().deviceKind = DeviceKind(c.deviceKind);
    host->Context().drivePath = c.drivePath;
    boxes.texts.clear();
    EXPECT_EQ(Format(), c.next);
    EXPECT_EQ(Page().ProgressCount(), c.progressNotices);
    // The failure box must appear exactly once when a warning is expected, otherwise never.
    EXPECT_EQ(std::count(boxes.texts.begin(), boxes.texts.end(), kFormatFailed), c.warning ? 1 : 0);
    for (const char* folder : {"vol", "mtp"}) {
      // Only the folder named by the case may be emptied; with null, both folders keep their file.
      EXPECT_EQ(Emptied(folder), c.emptied && std::string(folder) == c.emptied) << folder;
    }
    // The install page is reached only after the bar shows "100 %".
    if (c.next == IDD_INSTALL) {
      EXPECT_EQ(barAtInstall, "100 %");
    }
    TearDown();
  }
}

TEST_F(FormatTest, SecondFormatInOneRunStartsAfresh) {
  Build(Volume(""));
  ASSERT_EQ(Format(), IDD_INSTALL);
  testutil::WriteFile(temp / "vol/again.mp3", "x");
  // Returns to the welcome page on the same host, with a new file on the player, before formatting
  // a second time.
  host->ShowPage(host->Page(IDD_WELCOME));
  EXPECT_EQ(Format(), IDD_INSTALL);
  EXPECT_EQ(Page().ProgressCount(), 3);   // counted from 0 again
  EXPECT_TRUE(Emptied("vol"));
}

// Each progress message moves the bar one step of ten: from a count of 0 two messages give "10 %"
// then "20 %" at value 2; from a count of 10 the next one holds at "100 %" and value 10 instead of
// going to 11.
TEST_F(FormatTest, ProgressAdvancesByTenthsAndStopsAtFull) {
  Build(Volume(""));
  CWizardPage* page = host->Page(IDD_FORMAT);
  Page().SetProgressCount(0);
  for (const char* text : {"10 %", "20 %"}) {
    SendWizardMessage(page, UM_FORMAT_PROGRESS);
    EXPECT_EQ(Bar()->Text(), text);
  }
  EXPECT_EQ(Bar()->value(), 2);
  Page().SetProgressCount(10);   // a formatter with more notices than steps
  SendWizardMessage(page, UM_FORMAT_PROGRESS);
  EXPECT_EQ(Bar()->Text(), "100 %");
  EXPECT_EQ(Bar()->value(), 10);
}

// Back from the warning page leads to the new-firmware page for verdict 2 and to the up-to-date
// page for 1 or 0, and it clears both the operation kind and the target mode.
TEST_F(FormatTest, WarningPageNavigation) {
  struct Case {
    int verdict;
    int back;
  } cases[] = {{2, IDD_NEW_FIRMWARE}, {1, IDD_UP_TO_DATE}, {0, IDD_UP_TO_DATE}};
  for (const Case& c : cases) {
    Build("");
    host->Context().versionVerdict = VersionVerdict(c.verdict);
    host->Context().operationKind = kModeChange;
    host->Context().targetMode = kTargetPfd;
    CWizardPage* warning = host->Page(IDD_FORMAT_WARNING);
    host->ShowPage(warning);
    EXPECT_EQ(warning->title.text, "Warning! All the data in your device will be lost.");
    EXPECT_EQ(warning->body.row, 9);
    warning->ClickButton(IDC_BACK);
    EXPECT_EQ(host->GetCurrentPage()->DialogId(), c.back);
    EXPECT_EQ(host->Context().operationKind, 0);
    EXPECT_EQ(host->Context().targetMode, 0);
    TearDown();
  }
}

// A window titled only "MediaDock" is asked to close without a conflict; of the numbered ones,
// "MediaDock 2" is reported ahead of "MediaDock 3", and "MediaDock 1" and "MediaDock 10" cause no
// conflict.
TEST_F(FormatTest, MediaManagerWindowsAtCreation) {
  struct Case {
    std::string windows;
    bool conflict;
  } cases[] = {
      {R"({"title": "MediaDock"})", false},   // only asked to close
      {R"({"title": "MediaDock"}, {"title": "MediaDock 3"}, {"title": "MediaDock 2"})", true},
      {R"({"title": "MediaDock 10"}, {"title": "MediaDock 1"})", false},
  };
  for (const Case& c : cases) {
    boxes.texts.clear();
    Build(R"("windows": [)" + c.windows + "]");
    // Delivers the check that the host queued at creation, so Ending is read after the check has
    // run.
    QCoreApplication::sendPostedEvents(host.get());
    EXPECT_EQ(host->Ending(), c.conflict) << c.windows;   // a conflict closes the updater
    if (c.conflict) {
      ASSERT_EQ(boxes.texts.size(), 1u);
      EXPECT_EQ(boxes.texts[0], "MediaDock 2 is running.\nCorvan Firmware Updater and MediaDock 2 cannot be running "
                                "simultaneously.\nPlease try again after you exit MediaDock 2.");
    } else {
      EXPECT_TRUE(boxes.texts.empty()) << c.windows;
    }
    TearDown();
  }
}

// The check itself, with a window list that records what was asked of it.
class RecordingWindows : public IWindowFinder {
 public:
  explicit RecordingWindows(std::vector<std::string> titles) : titles_(std::move(titles)) {}
  // Window ids are 1-based list positions, so 0 means not found and PostClose maps an id back to
  // its title.
  WindowId Find(const std::string&, const std::string& title) override {
    for (std::size_t i = 0; i < titles_.size(); ++i)
      if (titles_[i] == title) return i + 1;
    return 0;
  }
  bool BringToTop(WindowId) override { return true; }
  bool PostClose(WindowId id) override {
    closed.push_back(titles_[id - 1]);
    return true;
  }
  std::vector<std::string> closed;

 private:
  std::vector<std::string> titles_;
};

class RecordingUi : public IUiPort {
 public:
  // Records each box's text and style and answers OK; the other calls of the port do nothing.
  int MessageBox(const std::string& text, const std::string&, unsigned style) override {
    boxes.push_back(text);
    styles.push_back(style);
    return IDOK;
  }
  void ShowWarning(int, const std::string&) override {}
  bool ShowPage(int) override { return true; }
  void PostToPage(int, unsigned, std::uintptr_t, std::intptr_t) override {}
  void CloseHost() override {}
  std::string AskRegion(int) override { return ""; }
  std::vector<std::string> boxes;
  std::vector<unsigned> styles;
};

TEST(CheckMediaManagerTest, ClosesTheMainWindowAndReportsTheFirstNumberedOne) {
  RecordingWindows windows({"MediaDock 9", "MediaDock", "MediaDock 4"});
  RecordingUi ui;
  // Reports a conflict as 1, closes only the unnumbered window and names "MediaDock 4" rather than
  // "MediaDock 9", though 9 is listed first.
  EXPECT_EQ(CheckMediaManager(windows, ui), 1);
  EXPECT_EQ(windows.closed, std::vector<std::string>{"MediaDock"});
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].find("MediaDock 4 is running."), 0u);
  EXPECT_EQ(ui.styles[0], unsigned(MB_OK | MB_ICONWARNING));
}

}  // namespace
