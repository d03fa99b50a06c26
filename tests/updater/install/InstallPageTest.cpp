// The installation page on the simulated world: mass storage, MTP, the legacy
// library's job and the direct bulk-pipe upload, each to page 111 or 112.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "PageHarness.h"
#include "device/LegacyContainer.h"
#include "device/LegacyPlayer.h"
#include "device/OvxLibrary.h"
#include "shell/PercentBar.h"
#include "shell/StringTable.h"
#include "update/InstallWorker.h"

namespace install {
namespace {

namespace fs = std::filesystem;

// Reads the page's progress bar text, falling back to "no bar" so a page without a bar fails the
// comparison with a readable value instead of dereferencing null.
std::string BarText(CWizardPage* page) { return page->Bar() ? page->Bar()->Text() : "no bar"; }

// The legacy library's trace file lands in the current folder.
class CHere {
 public:
  // Saves the current folder before switching to dir, and the destructor switches back. An ASSERT
  // that leaves the test early still restores the process-wide folder for the tests after it.
  explicit CHere(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~CHere() { fs::current_path(old_); }
  // Copying is deleted so only one object restores the saved folder.
  CHere(const CHere&) = delete;
  CHere& operator=(const CHere&) = delete;

 private:
  // The folder in force when the object was made.
  fs::path old_;
};

// The library's device port for one test; unbound on every way out.
class COvxBinding {
 public:
  // Binds io as the library's device port for the object's lifetime. The destructor binds nullptr,
  // so no later test finds the library holding the port of a world that has been destroyed.
  explicit COvxBinding(IDeviceIo* io) { OvxBindDeviceIo(io); }
  ~COvxBinding() { OvxBindDeviceIo(nullptr); }
  COvxBinding(const COvxBinding&) = delete;
  COvxBinding& operator=(const COvxBinding&) = delete;
};

// A mass-storage install of two files, one into a "<h>"-marked folder, must reach the completion
// page with a full bar, the marked folder hidden and no message box.
TEST_F(PageTest, MassStorageInstallEndsOnCompletionPage) {
  StartWorld();
  Package("[COPY_FILES]\na.mi4 = \\System<h>\\a.mi4\nb.mi4 = \\b.mi4\n", {"a.mi4", "b.mi4"});
  Ctx().deviceKind = kMassStoragePlayer;
  Ctx().drivePath = "E:";
  // "B.MI4" differs in case from the package's "b.mi4", so the install has to find the package
  // file regardless of case.
  Ctx().installFileList = {"a.mi4", "B.MI4"};
  host->ShowPage(Page(IDD_INSTALL));
  CWizardPage* page = Page(IDD_INSTALL);
  EXPECT_EQ(page->title.text, LoadString(116));
  // The title and note are checked straight after ShowPage, while the worker may still be running.
  EXPECT_EQ(page->note.row, 10);
  EXPECT_EQ(page->note.colour, kYellow);

  // WaitForPage spins the event loop until the host shows the completion page or kWaitMs passes.
  ASSERT_TRUE(WaitForPage(IDD_COMPLETION));
  EXPECT_EQ(BarText(page), "100 %");
  // The folder lands as "System", without its mark, under temp/e, the host folder of volume E:.
  EXPECT_TRUE(fs::exists(temp / "e/System/a.mi4"));
  EXPECT_TRUE(platform->fileSystem->IsHidden("E:\\System"));
  EXPECT_TRUE(answerer.texts.empty());
}

// A folder standing at the second file's target makes its move fail after the first file is
// replaced. Once the way is clear, Retry on the failure page must finish without duplicating
// anything.
TEST_F(PageTest, FailedSecondFileShowsTheFailurePageAndRetryInstallsEveryFileOnce) {
  StartWorld();
  Package("[COPY_FILES]\na.mi4 = \\a.mi4\nb.mi4 = \\Data\\b.mi4\n", {"a.mi4", "b.mi4"});
  testutil::WriteFile(temp / "e/a.mi4", "old a");
  fs::create_directories(temp / "e/Data/b.mi4");   // in the way of the second file
  Ctx().deviceKind = kMassStoragePlayer;
  Ctx().drivePath = "E:";
  Ctx().installFileList = {"a.mi4", "b.mi4"};
  host->ShowPage(Page(IDD_INSTALL));
  ASSERT_TRUE(WaitForPage(IDD_FAILURE));
  ASSERT_EQ(answerer.texts.size(), 1u);
  // Only the start of the single box is compared with string 147, since the box may carry more
  // text after it.
  EXPECT_EQ(answerer.texts[0].substr(0, LoadString(147).size()), LoadString(147));
  // The first file stays replaced; the failure does not roll it back.
  EXPECT_EQ(testutil::ReadFile(temp / "e/a.mi4"), "data of a.mi4");

  fs::remove(temp / "e/Data/b.mi4");
  // Retry reruns the install with the same file list.
  Page(IDD_FAILURE)->ClickButton(IDC_RETRY);
  ASSERT_TRUE(WaitForPage(IDD_COMPLETION));
  EXPECT_EQ(testutil::ReadFile(temp / "e/a.mi4"), "data of a.mi4");
  EXPECT_EQ(testutil::ReadFile(temp / "e/Data/b.mi4"), "data of b.mi4");
  std::vector<std::string> onPlayer;
  for (const auto& entry : fs::recursive_directory_iterator(temp / "e"))
    onPlayer.push_back(fs::relative(entry.path(), temp / "e").string());
  std::sort(onPlayer.begin(), onPlayer.end());
  // Exactly these three entries: the two runs left no extra copy or temporary file on the player.
  EXPECT_EQ(onPlayer, (std::vector<std::string>{"Data", "Data/b.mi4", "a.mi4"}));
}

TEST_F(PageTest, MtpInstallSendsFilesAndAFirmwareObjectToAPmcPlayer) {
  // The canonical name carries vid_4102 and pid_1113, the pair that the catalogue section
  // "0x4102_0x1113" below names.
  StartWorld(R"("mtpPlayers": [{"id": "z30", "name": "z30", "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#0001",
                 "modelName": "Corvan z30", "storageFolder": "mtp", "firmwareVersion": "1.23"}])");
  // The storage folder receives the sent objects and must exist before the install starts.
  fs::create_directories(temp / "mtp");
  Package("[COPY_FILES]\nfw.bin = \\Firmware<h>\\fw.bin\nreadme.txt = readme.txt\n", {"fw.bin", "readme.txt"});
  Ctx().deviceKind = kMtpPlayer;
  Ctx().isPmc = 1;
  Ctx().catalogueSections = {"0x4102_0x1113"};
  Ctx().installFileList = {"fw.bin", "readme.txt"};
  host->ShowPage(Page(IDD_INSTALL));
  ASSERT_TRUE(WaitForPage(IDD_COMPLETION));
  EXPECT_EQ(testutil::ReadFile(temp / "mtp/Firmware/fw.bin"), "data of fw.bin");
  EXPECT_EQ(testutil::ReadFile(temp / "mtp/readme.txt"), "data of readme.txt");
  // The simulated player keeps a JSON journal of what it received, inside its storage folder under
  // kSimMtpJournal.
  const auto journal = nlohmann::json::parse(testutil::ReadFile(temp / ("mtp/" + std::string(kSimMtpJournal))));
  ASSERT_TRUE(journal.contains("objects"));
  EXPECT_EQ(journal["objects"][0]["path"], "Firmware/fw.bin");   // sent as a firmware object
  EXPECT_EQ(journal["objects"].size(), 2u);   // a PMC player takes every file so
  EXPECT_TRUE(answerer.texts.empty());
}

// Each case builds a new world with volume E: and one MTP player carrying the case's fault. It
// then expects the failure page, a box starting with the case's warning string, and no firmware on
// the player.
TEST_F(PageTest, InstallsThatCannotFinishEndOnTheFailurePage) {
  const struct {
    const char* what;
    int deviceKind, isPmc;
    std::vector<std::string> list;
    const char* drivePath;
    const char* fault;
    int warning;
  } cases[] = {
      {"empty list", 2, 0, {}, "E:", "", 150},
      {"no drive", 2, 0, {"fw.bin"}, "", "", 145},
      {"MTP file refused", 1, 0, {"fw.bin"}, "", "send-fails", 147},
      {"MTP firmware object refused", 1, 1, {"fw.bin"}, "", "send-fails", 147},
      {"MTP folder refused", 1, 0, {"fw.bin"}, "", "folder-fails", 147},
      {"MTP player unplugged", 1, 0, {"fw.bin"}, "", "unplugged", 147},
  };
  for (const auto& c : cases) {
    // "unplugged" is also passed as plugged false, so the player is absent rather than only
    // faulty.
    const bool plugged = std::string(c.fault) != "unplugged";
    StartWorld(std::string(R"("volumes": [{"letter": "E", "folder": "e"}], "mtpPlayers": [{"id": "z30", "name": "z30",
                 "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#0001", "modelName": "Corvan z30",
                 "storageFolder": "mtp", "firmwareVersion": "1.23", "plugged": )") + (plugged ? "true" : "false") +
               R"(, "faults": [")" + c.fault + R"("]}])");
    // The storage folder is emptied so the check at the end sees only this case's objects.
    fs::remove_all(temp / "mtp");
    fs::create_directories(temp / "mtp");
    // The answerer keeps texts across cases, so clearing them makes the any_of check look only at
    // this case's boxes.
    answerer.texts.clear();
    Package("[COPY_FILES]\nfw.bin = \\Firmware\\fw.bin\n", {"fw.bin"});
    Ctx().deviceKind = DeviceKind(c.deviceKind);
    Ctx().isPmc = c.isPmc;
    Ctx().drivePath = c.drivePath;
    Ctx().catalogueSections = {"0x4102_0x1113"};
    Ctx().installFileList = c.list;
    host->ShowPage(Page(IDD_INSTALL));
    ASSERT_TRUE(WaitForPage(IDD_FAILURE)) << c.what;
    const std::string text = LoadString(c.warning);
    // rfind(text, 0) == 0 holds only when text is a prefix of the shown box; any one box matching
    // is enough.
    EXPECT_TRUE(std::any_of(answerer.texts.begin(), answerer.texts.end(),
                            [&](const std::string& shown) { return shown.rfind(text, 0) == 0; }))
        << c.what;
    EXPECT_FALSE(fs::exists(temp / "mtp/Firmware/fw.bin")) << c.what;
    // The host, with its worker, goes before the next StartWorld replaces the platform it works
    // on.
    host.reset();
  }
}

// A PMC player whose fault makes it restart on receiving its firmware must still end on the
// completion page with the file in its storage folder.
TEST_F(PageTest, PmcPlayerThatRestartsWithItsFirmwareCompletes) {
  StartWorld(R"("mtpPlayers": [{"id": "z30", "name": "z30", "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#0001",
                 "modelName": "Corvan z30", "storageFolder": "mtp", "firmwareVersion": "1.23",
                 "faults": ["restarts-on-firmware"]}])");
  fs::create_directories(temp / "mtp");
  Package("[COPY_FILES]\nfw.bin = \\fw.bin\n", {"fw.bin"});
  Ctx().deviceKind = kMtpPlayer;
  Ctx().isPmc = 1;
  Ctx().catalogueSections = {"0x4102_0x1113"};
  Ctx().installFileList = {"fw.bin"};
  host->ShowPage(Page(IDD_INSTALL));
  ASSERT_TRUE(WaitForPage(IDD_COMPLETION));
  EXPECT_EQ(testutil::ReadFile(temp / "mtp/fw.bin"), "data of fw.bin");
}

TEST_F(PageTest, LegacyJobsRunOneAfterTheOtherToCompletion) {
  StartWorld(R"("legacyPlayers": [{"id": "p"}])");
  // The legacy library writes its trace file into temp instead of the test's working folder.
  CHere here(temp.path());
  COvxBinding binding(platform->deviceIo.get());
  // The library must open the simulated player "p" through the bound port before any job runs.
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  std::vector<std::uint8_t> image(20000);
  // The image is 20000 bytes cycling through 1..251, never zero: i = 250 gives 251, and i = 251
  // gives 1 again.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 251 + 1);
  const auto container = BuildContainer(image);
  // An empty name list writes only firmware.inf; the two container files are written next, in
  // place of the plain "data of" files.
  Package("[COPY_FILES]\na.cvx = \\a.cvx\nb.cvx = \\b.cvx\n", {});
  for (const char* name : {"a.cvx", "b.cvx"})
    testutil::WriteFile(CacheHost() / name, std::string(container.begin(), container.end()));
  Ctx().deviceKind = kLegacyPlayer;
  // A fresh legacy player object is put in the context for the jobs to use.
  Ctx().legacyDevice = std::make_shared<CLegacyPlayer>();
  Ctx().installFileList = {"a.cvx", "b.cvx"};
  host->ShowPage(Page(IDD_INSTALL));
  ASSERT_TRUE(WaitForPage(IDD_COMPLETION));
  // Both jobs ran in turn and the bar ended full.
  EXPECT_EQ(BarText(Page(IDD_INSTALL)), "100 %");
  host.reset();   // the player's jobs end before the port goes
}

// With nullptr bound, the library has no player, so the job's write fails and the page must end on
// the failure page.
TEST_F(PageTest, FailedLegacyJobShowsTheFailurePage) {
  StartWorld();
  CHere here(temp.path());
  COvxBinding binding(nullptr);   // no player behind the library: the writer fails
  Package("[COPY_FILES]\na.cvx = \\a.cvx\n", {"a.cvx"});
  Ctx().deviceKind = kLegacyPlayer;
  Ctx().legacyDevice = std::make_shared<CLegacyPlayer>();
  Ctx().installFileList = {"a.cvx"};
  host->ShowPage(Page(IDD_INSTALL));
  ASSERT_TRUE(WaitForPage(IDD_FAILURE));
}

// A direct bulk-pipe upload must deliver the file whole and move the bar only forwards up to 100.
// The percent helper must also give the worked values checked at the end.
TEST_F(PageTest, DirectUploadFollowsProgressAndReachesThePlayer) {
  StartWorld(R"("bulkPlayers": [{"id": "t10", "name": "Corvan T10", "version": "v1.05", "variant": 7,
                 "uploadFolder": "up"}])");
  // The world's bulk player t10 must be found before the upload starts.
  ASSERT_EQ(bulk->IsBulkPlayerPresent(), 1);
  Package("[COPY_FILES]\nfw.bin = \\fw.bin\n", {});
  // The file is written by hand with 5000 bytes because the name list given to Package is empty.
  testutil::WriteFile(CacheHost() / "fw.bin", std::string(5000, 'f'));
  legacyDirectMode = 1;
  Ctx().deviceKind = kLegacyPlayer;
  // "FW.BIN" in upper case must still find the cached "fw.bin".
  Ctx().installFileList = {"FW.BIN"};
  std::vector<std::string> shown;
  // A zero-interval timer fires on each pass of the event loop while WaitForPage spins. It records
  // the bar text only when it changes, giving the sequence of values the bar showed.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const std::string text = BarText(Page(IDD_INSTALL));
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  });
  watch.start(0);
  host->ShowPage(Page(IDD_INSTALL));
  ASSERT_TRUE(WaitForPage(IDD_COMPLETION));
  // The upload lands in the player's uploadFolder under a name made from its id.
  EXPECT_EQ(testutil::ReadFile(temp / "up/t10.bin"), std::string(5000, 'f'));
  EXPECT_EQ(BarText(Page(IDD_INSTALL)), "100 %");
  EXPECT_EQ(Page(IDD_INSTALL)->Bar()->maximum(), 100);
  int last = -1;
  for (const std::string& text : shown) {
    // Empty texts are skipped, and stoi reads the leading digits of a text such as "33 %".
    if (text.empty()) continue;
    const int percent = std::stoi(text);
    EXPECT_GE(percent, last) << text;   // the bar never runs backwards
    last = percent;
  }
  EXPECT_EQ(last, 100);
  // (0, 0) gives -1 rather than a division by zero, (3, 1) gives 33 as one of three truncated to a
  // whole percent, and (100, 250) is held at 100.
  EXPECT_EQ(DirectPercent(0, 0), -1);
  EXPECT_EQ(DirectPercent(3, 1), 33);
  EXPECT_EQ(DirectPercent(100, 250), 100);
}

// The default world has only volume E: and no bulk player, so the direct upload has nothing to
// reach.
TEST_F(PageTest, DirectUploadToAnAbsentPlayerFails) {
  StartWorld();
  Package("[COPY_FILES]\nfw.bin = \\fw.bin\n", {"fw.bin"});
  legacyDirectMode = 1;
  Ctx().deviceKind = kLegacyPlayer;
  Ctx().installFileList = {"fw.bin"};
  host->ShowPage(Page(IDD_INSTALL));
  ASSERT_TRUE(WaitForPage(IDD_FAILURE));
}

}  // namespace
}  // namespace install
