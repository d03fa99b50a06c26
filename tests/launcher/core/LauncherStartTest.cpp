// The launcher from its start to its end: its argument, the programs it
// starts, the restart mode, its texts and its update-host setting.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "LauncherSettings.h"
#include "LauncherStart.h"
#include "LauncherTexts.h"
#include "TestUtil.h"
#include "platform/Platform.h"
#include "platform/World.h"
#include "sim/SimBackends.h"

namespace {

class LauncherStartTest : public testing::Test {
 protected:
  // Gives each test an executable script in app, named after the updater with no extension, plus a
  // plain document.
  void SetUp() override {
    std::filesystem::create_directories(temp / "app");
    testutil::WriteFile(temp / "app/CorvanFirmwareUpdater", "#!/bin/sh\n");
    chmod((temp / "app/CorvanFirmwareUpdater").c_str(), 0755);
    testutil::WriteFile(temp / "app/readme.txt", "text");
  }
  // processes is a JSON list of the running processes the simulated world starts with.
  PlatformContext Start(const std::string& processes = "[]") {
    return CreateSimPlatform(ParseWorld(
        R"({"folders": {"install": ")" + (temp / "app") + R"("}, "processes": )" + processes + "}", temp / "world.json"));
  }
  // The simulated shell keeps started programs and opened documents in separate lists.
  static std::vector<std::string> Started(PlatformContext& p) { return dynamic_cast<CSimShell&>(*p.shell).Started(); }
  static std::vector<std::string> Opened(PlatformContext& p) { return dynamic_cast<CSimShell&>(*p.shell).Opened(); }
  static void SetProgramPath(PlatformContext& p, const RegValue& v) {
    p.registry->SetValue(RegRoot::HKCU, "Software\\Corvan\\Corvan Firmware Updater", "ProgramPath", v);
  }
  testutil::TempDir temp;
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
};

// Options starting with "-" or "/" are skipped. The first other argument must equal the restart
// token exactly, in case and with no spaces, and an empty argument counts as that first one.
TEST(LauncherArguments, OnlyTheFirstPlainArgumentCounts) {
  const struct {
    std::vector<std::string> args;
    bool restart;
  } cases[] = {
      {{}, false},
      {{"MAIN_PROGRAM_RESTART"}, true},
      {{"-v", "/x", "MAIN_PROGRAM_RESTART"}, true},
      {{"main_program_restart"}, false},
      {{"other", "MAIN_PROGRAM_RESTART"}, false},
      {{"", "MAIN_PROGRAM_RESTART"}, false},
      {{"MAIN_PROGRAM_RESTART "}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRestartMode(c.args), c.restart) << testing::PrintToString(c.args);
}

// A backslash path to an ".exe" starts the extension-less program, given back with "/" separators.
// A document is opened rather than started, and a missing file or a folder fails.
TEST_F(LauncherStartTest, RunFileStartsProgramsAndOpensDocuments) {
  PlatformContext p = Start();
  const std::string app = temp / "app";
  EXPECT_TRUE(RunFile(p, app + "\\CorvanFirmwareUpdater.exe", ""));   // the system's name of the host's program
  EXPECT_TRUE(RunFile(p, app + "/readme.txt", ""));
  EXPECT_FALSE(RunFile(p, app + "\\Missing.exe", ""));
  EXPECT_FALSE(RunFile(p, app, ""));                                  // a folder is no file
  // A path containing ".." is refused even though it names an existing file.
  EXPECT_FALSE(RunFile(p, app + "\\..\\app\\readme.txt", ""));
  EXPECT_EQ(Started(p), std::vector<std::string>{app + "/CorvanFirmwareUpdater"});
  EXPECT_EQ(Opened(p), std::vector<std::string>{app + "/readme.txt"});
}

// A missing, empty, DWORD or 256-character ProgramPath starts nothing; only the real path to the
// script starts it.
TEST_F(LauncherStartTest, StartMainProgramNeedsAUsableProgramPath) {
  PlatformContext p = Start();
  EXPECT_FALSE(StartMainProgram(p));   // missing
  for (const RegValue& unusable : {RegValue::Str(""), RegValue::Dword(1), RegValue::Str(std::string(256, 'a'))}) {
    SetProgramPath(p, unusable);
    EXPECT_FALSE(StartMainProgram(p));
  }
  EXPECT_TRUE(Started(p).empty());
  SetProgramPath(p, RegValue::Str(temp / "app/CorvanFirmwareUpdater"));
  EXPECT_TRUE(StartMainProgram(p));
  EXPECT_EQ(Started(p), std::vector<std::string>{temp / "app/CorvanFirmwareUpdater"});
}

// With no updater process running, the wait callback is never called and the updater starts once.
TEST_F(LauncherStartTest, RestartWithoutARunningUpdaterStartsAtOnce) {
  PlatformContext p = Start();
  SetProgramPath(p, RegValue::Str(temp / "app/CorvanFirmwareUpdater"));
  int waited = 0;
  RunRestartSequence(p, [&](int ms) { waited += ms; });
  EXPECT_EQ(waited, 0);
  EXPECT_EQ(Started(p).size(), 1u);
}

// The process holding the MTPupdater mutex is closed before a single 3000 ms wait, and the updater
// is then started once.
TEST_F(LauncherStartTest, RestartClosesTheRunningUpdaterFirst) {
  PlatformContext p = Start(R"([{"pid": 9, "name": "CorvanFirmwareUpdater", "path": "/opt/CorvanFirmwareUpdater",
                                 "mutexes": ["MTPupdater"]}])");
  SetProgramPath(p, RegValue::Str(temp / "app/CorvanFirmwareUpdater"));
  int waited = 0;
  RunRestartSequence(p, [&](int ms) {
    EXPECT_TRUE(p.processes->List().empty());   // closed before the wait
    waited += ms;
  });
  EXPECT_EQ(waited, 3000);
  EXPECT_EQ(Started(p).size(), 1u);
}

// The product name and the value are filled in, and a value holding "%s%n" comes out literally
// rather than being read as a format.
TEST(LauncherTexts, NamesAndValueFilledIn) {
  EXPECT_EQ(FormatLauncherText(IDS_RESTART_QUESTION, "2.7.0.0"),
            "Corvan Firmware Updater version 2.7.0.0 update is completed.\nYou must restart Windows to complete the "
            "update.\nDo you want to restart your computer now?");
  EXPECT_EQ(LoadLauncherText(IDS_CANNOT_RUN_MAIN),
            "Fail to run Corvan Firmware Updater. Please install Corvan Firmware Updater again and run the program.");
  EXPECT_EQ(LoadLauncherText(IDS_FILE_DOWNLOAD), "File download: ");
  EXPECT_EQ(FormatLauncherText(IDS_UPDATING_TO, "%s%n"), "Updating to Corvan Firmware Updater version %s%n.");
}

// A port after ":" is used when valid. With no port, with 0, or with 99999, the port falls back to
// 80.
TEST(LauncherSettingsTest, UpdateHostWithAndWithoutPort) {
  const struct {
    const char* value;
    const char* host;
    int port;
  } cases[] = {
      {"127.0.0.1:8080", "127.0.0.1", 8080},
      {"update.example", "update.example", 80},
      {"update.example:0", "update.example", 80},
      {"update.example:99999", "update.example", 80},
  };
  for (const auto& c : cases) {
    testutil::ScopedEnv host{"CORVAN_UPDATE_HOST", c.value};
    const ManagerSettings s = LauncherSettings("/opt/app");
    EXPECT_EQ(s.defaultHost, c.host) << c.value;
    EXPECT_EQ(s.port, c.port) << c.value;
    EXPECT_EQ(s.ownFolder, "/opt/app");
  }
}

}  // namespace
