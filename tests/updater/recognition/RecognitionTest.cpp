// Player recognition and the connect page on the simulated world, with a
// real host and pages; the catalogue routine is a recording fake.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/BoxAnswerer.h"
#include "Pages.h"
#include "TestUtil.h"
#include "device/BulkPlayer.h"
#include "device/ConnectPage.h"
#include "device/DeviceNotices.h"
#include "device/LegacyPlayer.h"
#include "device/OvxLibrary.h"
#include "device/RecognitionHost.h"
#include "device/WmdmClient.h"
#include "platform/Platform.h"
#include "shell/Messages.h"
#include "shell/OsKind.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "shell/WizardPage.h"

namespace fs = std::filesystem;
using testutil::ScopedEnv;
using testutil::TempDir;

namespace {

constexpr int kWaitMs = 10000;   // only keeps a broken run from hanging

// Builds one volume entry of the world JSON. `folder` is always "vol", the folder Build creates in
// the temp folder, and `plugged` false keeps the volume in the world but unplugged until
// SetPlugged.
std::string Volume(const std::string& id, const std::string& letter, const std::string& vendor,
                   const std::string& product, bool plugged = true) {
  return R"({"id": ")" + id + R"(", "letter": ")" + letter + R"(", "folder": "vol", "plugged": )" +
         (plugged ? "true" : "false") + R"(, "inquiry": {"vendor": ")" + vendor + R"(", "product": ")" + product +
         R"("}})";
}

// An MTP player whose canonical name carries the vid/pid pair of the "[0x4102_0x2101]" catalogue
// section set in Build.
const std::string kK50Mtp = R"({"id": "k50", "name": "K50", "canonicalName": "\\\\?\\usb#vid_4102&pid_2101#0001",
                                "modelName": "Corvan K50", "firmwareVersion": "1.23"})";

// Clicks the close button of the K50 steps window whenever it is up.
class StepsCloser {
 public:
  // The timer checks the active modal widget every 10 ms. shown rises on each tick that finds the
  // steps window, so a count of 1 also depends on the click closing it before the next tick.
  StepsCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->objectName() != "dialog134") return;
      ++shown;
      if (auto* close = modal->findChild<QPushButton*>("button1000")) close->click();
    });
    timer_.start(10);
  }
  int shown = 0;

 private:
  QTimer timer_;
};

using BoxAnswerer = testutil::CBoxAnswerer;

// Loop tests call TearDown themselves before the next Build, and gtest calls it once more at the
// end on an already emptied host.
class RecognitionTest : public testing::Test {
 protected:
  // The world's players; the catalogue fake answers `catalogueAnswer`.
  void Build(const std::string& devices, int osKind = WinXP) {
    fs::create_directories(temp / "vol");
    // The world always reports NT 5.1. The OS kind the host acts on is the separate osKind
    // argument, which is how MtpPlayerOnlyOnTheXpFamily varies it.
    platform = CreateSimPlatform(ParseWorld(
        R"({"os": {"platform": "nt", "major": 5, "minor": 1}, )" + devices + "}", temp / "world.json"));
    // The device library is bound to the sim device IO and given a trace file in the cache folder
    // before the players and host exist; TearDown undoes both.
    OvxBindDeviceIo(platform.deviceIo.get());
    fs::create_directories(TraceFile().parent_path());
    OvxSetTraceFile(TraceFile());
    bulk = std::make_unique<CBulkPlayer>(*platform.deviceIo);
    // legacyDirectMode starts at -1, and LegacyPlayers expects recognition to set this field to 0
    // or 1.
    WizardServices services = ProgramServices(platform, *bulk, legacyDirectMode);
    services.fetchHeadCatalogue = nullptr;   // the sections are given below
    // Records whether each call was a user request. When answering 1 while the connect page is
    // visible, it moves to the found-device page itself, then returns catalogueAnswer to the
    // recognition code.
    services.checkCatalogue = [this](CUpdaterHostDlg& h, bool userRequest) {
      catalogueCalls.push_back(userRequest);
      CWizardPage* connect = h.Page(IDD_CONNECT);
      if (catalogueAnswer == 1 && connect && connect->isVisible()) h.ShowPage(h.Page(IDD_FOUND_DEVICE));
      return catalogueAnswer;
    };
    host = std::make_unique<CUpdaterHostDlg>(platform, osKind, MakePageFactory(*bulk, legacyDirectMode), services);
    // An MTP player's deviceKey takes the form of these section names without brackets,
    // "0x4102_0x1113" in the Z30 case, and catalogueMatched becomes 1 there.
    host->Context().catalogueSections = {"[0x4102_0x2101]", "[0x4102_0x1113]"};
    host->PrepareRun();
  }
  // The host is destroyed while the device IO binding it was built with is still in place.
  void TearDown() override {
    host.reset();
    OvxBindDeviceIo(nullptr);
    OvxSetTraceFile("");
  }
  // The cache folder is a backslash path in the sim file system; HostPath maps it to the real file
  // in the temp folder.
  fs::path TraceFile() { return platform.fileSystem->HostPath(platform.CacheFolder() + "\\" + kOvxTraceName); }
  void Recognise() { host->Services().recognisePlayer(*host); }
  void Show(int id) { host->ShowPage(host->Page(id)); }
  int CurrentId() const { return host->GetCurrentPage() ? host->GetCurrentPage()->DialogId() : 0; }
  // qWaitFor processes Qt events while polling, so device notices and timers run during the wait.
  bool WaitForPage(int id) {
    return QTest::qWaitFor([&] { return CurrentId() == id; }, kWaitMs);
  }
  UpdateContext& Ctx() { return host->Context(); }

  TempDir temp;
  // These are constructed before platform, so the XDG variables already point into temp when Build
  // creates the sim platform. folder, declared last, makes temp current after every other member
  // and restores the old folder first.
  ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "runtime"};
  fs::path oldFolder = fs::current_path();
  PlatformContext platform;
  std::unique_ptr<CBulkPlayer> bulk;
  std::unique_ptr<CUpdaterHostDlg> host;
  int legacyDirectMode = -1;
  int catalogueAnswer = 1;
  std::vector<bool> catalogueCalls;

  // The current folder is the user's: the library's trace never goes there.
  struct Folder {
    Folder(const fs::path& to, const fs::path& back) : back(back) { fs::current_path(to); }
    ~Folder() { fs::current_path(back); }
    fs::path back;
  } folder{temp.path(), oldFolder};
};

// The vendor word matches without regard to case but only on its own, and a non-removable volume
// is refused. With two maker drives, E: wins although G: is listed first. deviceKey is the vendor
// and product joined by an underscore, as given.
TEST_F(RecognitionTest, MakersDrivesByVendor) {
  struct Case {
    std::string volumes;
    int found;
    std::string drivePath, deviceKey;
  } cases[] = {
      {Volume("a", "F", "corvan", "Z5"), 1, "F:", "corvan_Z5"},
      {Volume("a", "F", "Corvan P", "Z5"), 0, "", ""},   // the brand word and more: not the maker's
      {Volume("a", "F", "BELMORA", "Q1"), 1, "F:", "BELMORA_Q1"},
      {Volume("a", "G", "Corvan", "Second") + "," + Volume("b", "E", "Belmora", "First"), 1, "E:", "Belmora_First"},
      {R"({"id": "a", "letter": "F", "folder": "vol", "removable": false, "inquiry": {"vendor": "Corvan"}})", 0, "", ""},
  };
  for (const Case& c : cases) {
    Build(R"("volumes": [)" + c.volumes + "]");
    CRecognitionServices services{*host, *bulk, legacyDirectMode};
    std::string product = "untouched";
    // FindPlayerDrive gives 1 or 0 here and sets drivePath, in "F:" form, only when it finds a
    // drive.
    EXPECT_EQ(FindPlayerDrive(services, product), c.found) << c.volumes;
    EXPECT_EQ(Ctx().drivePath, c.drivePath) << c.volumes;
    Recognise();
    EXPECT_EQ(Ctx().deviceKey, c.deviceKey) << c.volumes;
    EXPECT_EQ(Ctx().deviceKind, c.found ? 2 : 0) << c.volumes;
    // One call with userRequest false for a found player, none when nothing is found.
    EXPECT_EQ(catalogueCalls, std::vector<bool>(c.found, false)) << c.volumes;   // never a user request
    catalogueCalls.clear();
    // Called by hand so the next case's Build starts from an empty host and an unbound library.
    TearDown();
  }
}

TEST_F(RecognitionTest, MtpPlayerOnlyOnTheXpFamily) {
  const std::string z30 = R"("mtpPlayers": [{"id": "z30", "name": "Z30", "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#1",
                              "modelName": "Corvan Z30", "firmwareVersion": "PP-1.23-F-EU"}])";
  // With osKind Win2000 the player is not identified and the catalogue is never asked.
  Build(z30, Win2000);
  Recognise();
  EXPECT_EQ(Ctx().identified, 0);
  EXPECT_TRUE(catalogueCalls.empty());
  TearDown();

  Build(z30, WinXP);
  // mtpReady is already 1 after Build, before any recognition.
  ASSERT_EQ(Ctx().mtpReady, 1);
  Recognise();
  EXPECT_EQ(Ctx().deviceKey, "0x4102_0x1113");
  EXPECT_EQ(Ctx().deviceKind, 4);   // "-F-": the MTP(PFD) firmware
  EXPECT_EQ(Ctx().modelName, "Corvan Z30");
  // currentVersion takes the number between the dashes of "PP-1.23-F-EU".
  EXPECT_EQ(Ctx().currentVersion, "1.23");
  EXPECT_EQ(Ctx().catalogueMatched, 1);
  EXPECT_TRUE(host->Page(IDD_FOUND_DEVICE)->Button(IDC_NEXT)->isEnabled());
}

TEST_F(RecognitionTest, K50InMtpModeShowsTheStepsThenCancelled) {
  Build(R"("mtpPlayers": [)" + kK50Mtp + "]");
  Show(IDD_WELCOME);
  // Created after Show and before Recognise, so its timer fires while the steps window is up
  // during Recognise.
  StepsCloser closer;
  Recognise();
  EXPECT_EQ(closer.shown, 1);
  EXPECT_EQ(CurrentId(), IDD_CANCELLED);
  EXPECT_EQ(catalogueCalls.size(), 1u);   // the catalogue routine runs in every case
}

TEST_F(RecognitionTest, LegacyPlayers) {
  struct Case {
    std::string devices;
    int directMode;
    std::string model, version;
    int battery;
  } cases[] = {
      {R"("legacyPlayers": [{"id": "r10", "name": "Corvan R10", "version": [2, 7], "variant": 3}])", 0, "Corvan R10",
       "", 3},
      {R"("bulkPlayers": [{"id": "t10", "name": "Corvan T10", "version": "v1.05", "variant": 2}])", 1, "Corvan T10",
       "1.05", 2},
      {R"("legacyPlayers": [{"id": "tv", "name": "Corvan PocketView", "version": [1, 0], "variant": 1}])", 0,
       "Corvan PocketView+", "", 1},
  };
  for (const Case& c : cases) {
    Build(c.devices);
    // test.dat sits in the temp folder, which the fixture made current. Recognition must delete
    // the trace file but leave this file alone.
    testutil::WriteFile("test.dat", "the user's own");
    testutil::WriteFile(TraceFile(), "trace");
    Recognise();
    // The bulkPlayers case ends with direct mode 1, the legacyPlayers cases with 0.
    EXPECT_EQ(legacyDirectMode, c.directMode) << c.devices;
    EXPECT_EQ(Ctx().deviceKind, 3) << c.devices;
    // deviceKey is the model name itself, and the PocketView case gets a trailing '+'.
    EXPECT_EQ(Ctx().deviceKey, c.model) << c.devices;
    EXPECT_EQ(Ctx().modelName, c.model) << c.devices;
    if (!c.version.empty()) {
      EXPECT_EQ(Ctx().currentVersion, c.version) << c.devices;
    }
    // Cases without an expected version still must not keep "0.0", the value a catalogue failure
    // leaves behind.
    EXPECT_NE(Ctx().currentVersion, "0.0") << c.devices;
    // The battery level equals the world's "variant" value.
    EXPECT_EQ(Ctx().batteryLevel, c.battery) << c.devices;
    EXPECT_FALSE(fs::exists(TraceFile())) << c.devices;
    EXPECT_EQ(testutil::ReadFile("test.dat"), "the user's own") << c.devices;
    TearDown();
  }
}

TEST_F(RecognitionTest, TvApplicationRunningEndsTheUpdater) {
  Build(R"("processes": [{"pid": 40, "name": "GuavaTV.exe", "mutexes": ["GuavaTV Mutex"]}],
           "legacyPlayers": [{"id": "tv", "name": "Corvan PocketView", "version": [1, 0]}])");
  Show(IDD_WELCOME);
  // The answerer collects the message box texts; exactly one box is expected.
  BoxAnswerer answerer;
  Recognise();
  EXPECT_EQ(answerer.texts.size(), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return host->Ending(); }, kWaitMs));
  EXPECT_TRUE(catalogueCalls.empty());
  EXPECT_EQ(Ctx().identified, 0);
}

TEST_F(RecognitionTest, CatalogueFailureResetsAndShowsWelcome) {
  Build(R"("volumes": [)" + Volume("player", "E", "Corvan", "Z5") + "]");
  catalogueAnswer = 0;
  Show(IDD_CONNECT);
  // Set beforehand so the test can see the failure clear it.
  Ctx().localPackagePath = "/tmp/package.zip";
  Recognise();
  EXPECT_EQ(CurrentId(), IDD_WELCOME);
  EXPECT_EQ(Ctx().deviceKey, "");
  EXPECT_EQ(Ctx().currentVersion, "0.0");
  EXPECT_EQ(Ctx().devicePresent, 0);
  EXPECT_EQ(Ctx().catalogueMatched, 0);
  EXPECT_EQ(Ctx().localPackagePath, "");
}

TEST_F(RecognitionTest, PlayerPluggedWhileConnectPageShowsMovesOn) {
  // The player starts unplugged and Recognise is never called, so the plug notice alone must bring
  // up the found-device page.
  Build(R"("volumes": [)" + Volume("player", "E", "Corvan", "Z5", false) + "]");
  Show(IDD_CONNECT);
  platform.simDevices->SetPlugged("player", true);
  EXPECT_TRUE(WaitForPage(IDD_FOUND_DEVICE));
  EXPECT_EQ(Ctx().deviceKey, "Corvan_Z5");
}

TEST_F(RecognitionTest, RemovalOfAnotherDriveChangesNothing) {
  Build(R"("volumes": [)" + Volume("player", "E", "Corvan", "Z5") + "," + Volume("stick", "G", "Generic", "Disk") +
        "]");
  Show(IDD_CONNECT);
  Recognise();
  ASSERT_EQ(CurrentId(), IDD_FOUND_DEVICE);
  platform.simDevices->SetPlugged("stick", false);
  // A fixed wait, because nothing should change and there is no condition to wait for.
  QTest::qWait(50);
  EXPECT_EQ(CurrentId(), IDD_FOUND_DEVICE);
  EXPECT_EQ(Ctx().deviceKey, "Corvan_Z5");

  platform.simDevices->SetPlugged("player", false);   // the recognised one: back to the connect page
  EXPECT_TRUE(WaitForPage(IDD_CONNECT));
  EXPECT_EQ(Ctx().identified, 0);
  EXPECT_EQ(Ctx().catalogueMatched, 0);
}

TEST_F(RecognitionTest, UnplugOnTheCompletionPageEndsTheUpdater) {
  struct Case {
    std::string devices, id;
  } cases[] = {
      {R"("volumes": [)" + Volume("player", "E", "Corvan", "Z5") + "]", "player"},   // the device-change notice
      {R"("mtpPlayers": [{"id": "z30", "name": "Z30", "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#1",
                           "modelName": "Corvan Z30", "firmwareVersion": "1.23"}])",
       "z30"},   // the MTP sink's 0x465
  };
  for (const Case& c : cases) {
    Build(c.devices);
    Recognise();
    ASSERT_EQ(Ctx().identified, 1) << c.id;
    Show(IDD_COMPLETION);
    // For both the volume and the MTP player, unplugging on the completion page ends the host.
    platform.simDevices->SetPlugged(c.id, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->Ending(); }, kWaitMs)) << c.id;
    TearDown();
  }
}

TEST_F(RecognitionTest, PlayerRemovedMessageGoesBackAndForgets) {
  struct Case {
    int from, to;
  } cases[] = {{IDD_FOUND_DEVICE, IDD_CONNECT}, {IDD_NEW_FIRMWARE, IDD_WELCOME}};
  for (const Case& c : cases) {
    Build(R"("mtpPlayers": [{"id": "z30", "name": "Z30", "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#1",
                             "modelName": "Corvan Z30", "firmwareVersion": "1.23"},
                            {"id": "phone", "name": "Phone", "canonicalName": "\\\\?\\usb#vid_0e8d&pid_2008#2",
                             "modelName": "Phone", "firmwareVersion": "9"}])");
    Recognise();
    ASSERT_EQ(Ctx().identified, 1);
    Show(c.from);
    Ctx().productPicturePath = "/tmp/picture.gif";
    platform.simDevices->SetPlugged("phone", false);   // another MTP device: the player stays
    // A fixed wait again, because the page and the identification must stay as they are.
    QTest::qWait(200);
    EXPECT_EQ(CurrentId(), c.from);
    EXPECT_EQ(Ctx().identified, 1);

    platform.simDevices->SetPlugged("z30", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CurrentId() == c.to; }, kWaitMs)) << c.from;
    EXPECT_EQ(Ctx().identified, 0);
    // Forgotten at the latest when the picture has slid out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ctx().productPicturePath.get().empty(); }, kWaitMs)) << c.from;
    // Next on the found-device page is disabled again once the player is forgotten.
    EXPECT_FALSE(host->Page(IDD_FOUND_DEVICE)->Button(IDC_NEXT)->isEnabled());
    TearDown();
  }
}

TEST_F(RecognitionTest, HidingTheConnectPageClosesItsSteps) {
  Build(R"("mtpPlayers": [)" + kK50Mtp + "]");
  Show(IDD_CONNECT);
  // The catalogue routine leaves the connect page while the steps are up: they close with it.
  catalogueAnswer = 0;
  bool closedByHiding = false;
  // Fires during Recognise. It records whether the steps window is the active modal one, then
  // leaves the connect page, and the test needs Recognise to return afterwards with that flag set.
  QTimer::singleShot(50, [&] {
    closedByHiding = QApplication::activeModalWidget() &&
                     QApplication::activeModalWidget()->objectName() == "dialog134";
    host->ShowPage(host->Page(IDD_WELCOME));
  });
  Recognise();
  EXPECT_TRUE(closedByHiding);
}

}  // namespace
