// The end of a launcher run: what it starts, what it asks, what it cleans.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "HandOff.h"
#include "TestUtil.h"
#include "platform/Platform.h"
#include "platform/World.h"
#include "sim/SimBackends.h"

namespace fs = std::filesystem;

namespace {

// Appends one token per view call to log, so tests compare the whole call order as one string;
// AskYesNo also keeps the question and answers with yes.
class FakeView : public IHandOffView {
 public:
  void Disappear() override { log += "hide;"; }
  bool AskYesNo(const std::string& question) override {
    log += "ask;";
    asked = question;
    return yes;
  }
  void ShowError(const std::string& text) override { log += "error:" + text + ";"; }
  void EndLauncher() override { log += "end;"; }
  bool yes = false;
  std::string log, asked;
};

class HandOffTest : public testing::Test {
 protected:
  // Puts a downloaded updater file and a sub-folder in work, an older copy in backup, and a
  // runnable script for the updater in app. Tests call it again to rebuild what a hand-off
  // deleted.
  void SetUp() override {
    fs::create_directories(temp / "work/sub");
    fs::create_directories(temp / "backup");
    fs::create_directories(temp / "app");
    testutil::WriteFile(temp / "work/CorvanFirmwareUpdater.exe", "new");
    testutil::WriteFile(temp / "backup/CorvanFirmwareUpdater.exe", "old");
    outcome.backupFolder = temp / "backup";
    AddProgram("CorvanFirmwareUpdater");
  }
  void AddProgram(const std::string& name) {
    testutil::WriteFile(temp / ("app/" + name), "#!/bin/sh\n");
    chmod((temp / ("app/" + name)).c_str(), 0755);
  }
  // Adds an entry already marked installed. Its target joins the app folder and the name with a
  // backslash, the Windows form the hand-off has to map to a real file.
  UpdateEntry& Installed(const std::string& name, int run) {
    UpdateEntry& e = entries.emplace_back();
    e.name = name, e.run = run, e.installed = 1;
    e.targetPath = temp / "app" + "\\" + name;
    return e;
  }
  // The programs this hand-off started.
  std::vector<std::string> Finish() {
    // Only programs started during this call are returned, so a test that calls Finish several
    // times sees each round on its own.
    const std::size_t before = dynamic_cast<CSimShell&>(*platform.shell).Started().size();
    // The restart callback counts attempts and returns restartAccepted, which lets a test refuse a
    // restart.
    FinishUpdate(platform, {outcome, entries, temp / "app", temp / "work"}, view, [this] {
      ++restarts;
      return restartAccepted;
    });
    const std::vector<std::string> started = dynamic_cast<CSimShell&>(*platform.shell).Started();
    return {started.begin() + static_cast<std::ptrdiff_t>(before), started.end()};
  }
  std::string Program(const std::string& name) { return temp / ("app/" + name); }

  // Declared before data and platform so that it is built first: both use its path, and members
  // initialize in declaration order.
  testutil::TempDir temp;
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  PlatformContext platform =
      CreateSimPlatform(ParseWorld(R"({"folders": {"install": ")" + (temp / "app") + R"("}})", temp / "world.json"));
  RunOutcome outcome;
  std::vector<UpdateEntry> entries;
  FakeView view;
  int restarts = 0;
  bool restartAccepted = true;
};

// With no entries the updater still starts from the install folder. The view hides and then ends,
// and the backup folder and the work files are removed.
TEST_F(HandOffTest, StartsTheUpdaterFromItsOwnFolderAndCleansUp) {
  EXPECT_EQ(Finish(), std::vector<std::string>{Program("CorvanFirmwareUpdater")});
  EXPECT_EQ(view.log, "hide;end;");
  EXPECT_FALSE(fs::exists(temp / "backup"));
  EXPECT_FALSE(fs::exists(temp / "work/CorvanFirmwareUpdater.exe"));
  EXPECT_TRUE(fs::exists(temp / "work/sub"));   // sub-folders are not entered, so the folder stays
  EXPECT_EQ(restarts, 0);
}

// Only entries that are both installed and run-flagged start, in list order. The updater's own
// entry does not start it twice, and once started it clears runMainAfter.
TEST_F(HandOffTest, RunFlaggedFilesRunInOrderAndTheUpdaterOnce) {
  AddProgram("Helper");
  Installed("Helper", 1);
  Installed("Other", 0);
  Installed("CorvanFirmwareUpdater.exe", 1);
  UpdateEntry& notInstalled = Installed("Helper", 1);
  notInstalled.installed = 0;
  EXPECT_EQ(Finish(), (std::vector<std::string>{Program("Helper"), Program("CorvanFirmwareUpdater")}));
  EXPECT_FALSE(outcome.runMainAfter);
}

// Three rounds share one fixture, so restarts keeps counting across them: Yes, then No, then Yes
// with the restart refused.
TEST_F(HandOffTest, RestartQuestion) {
  outcome.restartNeeded = true;
  outcome.newMainVersion = "2.7.0.0";
  Installed("CorvanFirmwareUpdater.exe", 1);
  view.yes = true;
  EXPECT_TRUE(Finish().empty());   // Yes: nothing runs before the restart
  EXPECT_EQ(view.log, "hide;ask;end;");
  EXPECT_NE(view.asked.find("version 2.7.0.0 update is completed."), std::string::npos);
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(fs::exists(temp / "backup"));

  // The first round removed the backup and work files, so they are made again; entries and outcome
  // are reset by hand.
  SetUp();
  entries.clear();
  outcome = RunOutcome{};
  outcome.backupFolder = temp / "backup";
  outcome.restartNeeded = true;
  view.yes = false;
  EXPECT_EQ(Finish(), std::vector<std::string>{Program("CorvanFirmwareUpdater")});   // No: on as usual
  // A No answer clears restartNeeded.
  EXPECT_FALSE(outcome.restartNeeded);
  EXPECT_EQ(restarts, 1);

  SetUp();
  entries.clear();
  outcome = RunOutcome{};
  outcome.restartNeeded = true;
  view.yes = true;
  restartAccepted = false;   // a refused restart: as if the answer had been No
  EXPECT_EQ(Finish(), std::vector<std::string>{Program("CorvanFirmwareUpdater")});
  EXPECT_EQ(restarts, 2);
}

// The error shows between hiding and ending, and clean-up still runs.
TEST_F(HandOffTest, AMissingUpdaterIsReportedAndTheFoldersStillGo) {
  fs::remove(temp / "app/CorvanFirmwareUpdater");
  EXPECT_TRUE(Finish().empty());
  EXPECT_EQ(view.log,
            "hide;error:Fail to run Corvan Firmware Updater. Please install Corvan Firmware Updater again and run the "
            "program.;end;");
  EXPECT_FALSE(fs::exists(temp / "backup"));
}

}  // namespace
