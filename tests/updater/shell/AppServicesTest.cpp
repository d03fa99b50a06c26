// Services of the updater process: OS kind, font, title, the launcher
// exchange, the TV application check, catalogue addresses and world errors.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "linux/LinuxBackends.h"
#include "platform/Platform.h"
#include "shell/AppServices.h"
#include "shell/OsKind.h"
#include "shell/UiPort.h"
#include "shell/UrlText.h"
#include "sim/SimBackends.h"

// Passed to posix_spawn so the spawned program gets this process's environment.
extern char** environ;

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// ---------------------------------------------------------------- OS kind

std::optional<OsVersionInfo> Os(std::uint32_t platform, std::uint32_t major, std::uint32_t minor) {
  // Fields other than platformId, major and minor keep OsVersionInfo's defaults.
  OsVersionInfo v;
  v.platformId = platform;
  v.major = major;
  v.minor = minor;
  return v;
}

TEST(OsKind, ClassifiesTheVersionRecord) {
  struct Case {
    std::optional<OsVersionInfo> version;
    int kind;
  };
  // Worked mapping for the 9x platform: minor 0, 10 and 90 give 0, 1 and 2, and any other minor
  // gives 6. For NT: 4.0 gives 3, 5.0 gives 4, and 5.1 and every later version listed give 5. NT
  // 3.51, Win32s and a failed query (nullopt) give 6.
  const Case cases[] = {
      {Os(kPlatformWin9x, 4, 0), 0},  {Os(kPlatformWin9x, 4, 10), 1}, {Os(kPlatformWin9x, 4, 90), 2},
      {Os(kPlatformWin9x, 4, 3), 6},  {Os(kPlatformNT, 4, 0), 3},     {Os(kPlatformNT, 5, 0), 4},
      {Os(kPlatformNT, 5, 1), 5},     {Os(kPlatformNT, 5, 2), 5},     {Os(kPlatformNT, 6, 1), 5},
      {Os(kPlatformNT, 10, 0), 5},    {Os(kPlatformNT, 3, 51), 6},    {Os(kPlatformWin32s, 4, 0), 6},
      {std::nullopt, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? std::to_string(c.version->platformId) + " " + std::to_string(c.version->major) + "." +
                                 std::to_string(c.version->minor)
                           : std::string("failed query"));
    EXPECT_EQ(ClassifyOs(c.version), c.kind);
  }
}

// ---------------------------------------------------------------- font

TEST(UiFont, ChosenByLanguageCodeWithoutRegardToCase) {
  struct Case {
    const char* code;
    const char* face;
    int charset;
    int height;
  };
  // Only "kor" and "jpn" get their own face and height 12, and "JPN" shows the match ignores case.
  // Every other code, the empty one included, falls back to charset 1 and height 16.
  const Case cases[] = {
      {"kor", "굴림", 1, 12},          {"jpn", "MS Ｐゴシック", 128, 12}, {"JPN", "MS Ｐゴシック", 128, 12},
      {"eng", "Ms Sans Serif", 1, 16}, {"ger", "Ms Sans Serif", 1, 16},   {"chs", "Ms Sans Serif", 1, 16},
      {"", "Ms Sans Serif", 1, 16},
  };
  for (const Case& c : cases) {
    const UiFont font = ChooseUiFont(c.code);
    EXPECT_EQ(font.face, c.face) << c.code;
    EXPECT_EQ(font.charset, c.charset) << c.code;
    EXPECT_EQ(font.height, c.height) << c.code;
  }
}

// ---------------------------------------------------------------- title

class FakeFileVersion : public IFileVersion {
 public:
  // Read hands back version unchanged and records the path it was asked for.
  std::optional<FileVersion> version;
  std::string asked;
  std::optional<FileVersion> Read(const std::string& path) override {
    asked = path;
    return version;
  }
  std::string OwnProgramPath() override { return "/opt/corvan/CorvanFirmwareUpdater"; }
};

TEST(UpdaterTitle, NameAndVersionOfTheOwnProgram) {
  FakeFileVersion files;
  files.version = FileVersion{{2, 6, 0, 0}};
  // Mode 1 gives the product name with a "v" before the version, and the path read is
  // OwnProgramPath.
  EXPECT_EQ(GetUpdaterTitle(files, 1), "Corvan Firmware Updater v2.6.0.0");
  EXPECT_EQ(files.asked, "/opt/corvan/CorvanFirmwareUpdater");
  // Modes 0 and 2 give the bare dotted version.
  EXPECT_EQ(GetUpdaterTitle(files, 0), "2.6.0.0");
  EXPECT_EQ(GetUpdaterTitle(files, 2), "2.6.0.0");

  files.version.reset();
  // Without a version, both modes tried yield an empty string.
  EXPECT_EQ(GetUpdaterTitle(files, 1), "");
  EXPECT_EQ(GetUpdaterTitle(files, 0), "");
}

TEST(UpdaterTitle, RealReaderFindsTheBuildVersion) {
  auto files = CreateElfFileVersion();
  // The real ELF reader must find the version the build passes in CORVAN_TEST_VERSION.
  EXPECT_EQ(GetUpdaterTitle(*files, 1), std::string("Corvan Firmware Updater v") + CORVAN_TEST_VERSION);
}

// ---------------------------------------------------------------- launcher

TEST(LauncherExchange, RetriesUntilSuccess) {
  int calls = 0;
  // The callback fails five times and succeeds on the sixth. Tick returns true while the exchange
  // is to be tried again.
  CLauncherExchange exchange([&] { return ++calls > 5 ? 1 : 0; });
  for (int tick = 1; tick <= 5; ++tick) EXPECT_TRUE(exchange.Tick()) << "tick " << tick;
  EXPECT_FALSE(exchange.Tick()) << "the sixth call succeeds and the timer stops";
  EXPECT_EQ(calls, 6);
}

TEST(LauncherExchange, GivesUpAfterTwelveCalls) {
  int calls = 0;
  CLauncherExchange exchange([&] {
    ++calls;
    return 0;
  });
  // The 100-tick bound only guards the loop; Tick must turn false after the twelfth failed call.
  for (int ticks = 0; ticks < 100 && exchange.Tick(); ++ticks) {
  }
  EXPECT_EQ(calls, 12) << "the timer stops after twelve tries";
}

// A copy of sleep under the launcher's name, running while the object lives.
class RunningProgram {
 public:
  // Runs the file at path with the argument "30". A failed spawn leaves pid_ at -1, and Started
  // reports false.
  explicit RunningProgram(const std::string& path) {
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~RunningProgram() { Stop(); }
  bool Started() const { return pid_ > 0; }
  // Killing and reaping the child means the launcher file is no longer a running program; a second
  // Stop does nothing.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// FinishLauncherUpdate works in the program's folder. It returns 1 when nothing is left to do and
// 0 when it must be tried again. Replacing moves FwLauncher.ex_ over FwLauncher and removes the
// .ex_ file.
TEST(FinishLauncherUpdate, ReplacesTheLauncherUnlessItRuns) {
  TempDir dir;
  const std::string program = dir / "CorvanFirmwareUpdater";
  const std::string fresh = dir / "FwLauncher.ex_", current = dir / "FwLauncher";   // the host name of FwLauncher.exe
  WriteFile(program, "updater");

  // Nothing to do.
  EXPECT_EQ(FinishLauncherUpdate(program), 1);
  EXPECT_FALSE(fs::exists(current));

  // Both files: the new launcher takes the old one's place.
  WriteFile(current, "old launcher");
  WriteFile(fresh, "new launcher");
  EXPECT_EQ(FinishLauncherUpdate(program), 1);
  EXPECT_EQ(ReadFile(current), "new launcher");
  EXPECT_FALSE(fs::exists(fresh));

  // The old launcher is a running program: nothing changes until it ends.
  fs::copy_file("/bin/sleep", current, fs::copy_options::overwrite_existing);
  const std::string sleepBytes = ReadFile(current);
  WriteFile(fresh, "newer launcher");
  RunningProgram running(current);
  ASSERT_TRUE(running.Started());
  // While the old launcher runs, both files stay as they are and the call asks to be retried.
  EXPECT_EQ(FinishLauncherUpdate(program), 0);
  EXPECT_EQ(ReadFile(current), sleepBytes);
  EXPECT_EQ(ReadFile(fresh), "newer launcher");

  running.Stop();
  EXPECT_EQ(FinishLauncherUpdate(program), 1);
  EXPECT_EQ(ReadFile(current), "newer launcher");
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(FinishLauncherUpdate, AFailedCopyKeepsBothLaunchers) {
  TempDir dir;
  const std::string program = dir / "CorvanFirmwareUpdater";
  const std::string fresh = dir / "FwLauncher.ex_", current = dir / "FwLauncher";   // the host name of FwLauncher.exe
  WriteFile(current, "old launcher");
  WriteFile(fresh, std::string(256 * 1024, 'n'));
  // The 100 KiB file size limit makes the copy of the 256 KiB launcher fail inside the call.
  const int result = testutil::WithFileSizeLimit(100 * 1024, [&] { return FinishLauncherUpdate(program); });

  EXPECT_EQ(result, 0);   // tried again by the timer
  EXPECT_EQ(ReadFile(current), "old launcher");
  EXPECT_EQ(fs::file_size(fresh), 256u * 1024);
  // Without the limit, the replacement completes and the new launcher is executable for its owner.
  EXPECT_EQ(FinishLauncherUpdate(program), 1);
  EXPECT_EQ(fs::file_size(current), 256u * 1024);
  EXPECT_TRUE((fs::status(current).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(ProgramFolder, CutsAtTheLastSeparator) {
  // The cut is at the last backslash, slash or colon, and a path without any of them comes back
  // whole: "C:b.exe" gives "C", while "b.exe" stays "b.exe".
  EXPECT_EQ(ProgramFolder("C:\\a\\b.exe"), "C:\\a");
  EXPECT_EQ(ProgramFolder("C:b.exe"), "C");
  EXPECT_EQ(ProgramFolder("b.exe"), "b.exe");
  EXPECT_EQ(ProgramFolder("/x/y"), "/x");
}

// ---------------------------------------------------------------- simulated world

class RecordingUi : public IUiPort {
 public:
  // Every message box is recorded and answered IDOK, and CloseHost calls are counted.
  std::vector<std::string> texts;
  int closes = 0;
  int MessageBox(const std::string& text, const std::string&, unsigned) override {
    texts.push_back(text);
    return IDOK;
  }
  void ShowWarning(int, const std::string&) override {}
  bool ShowPage(int) override { return true; }
  void PostToPage(int, unsigned, std::uintptr_t, std::intptr_t) override {}
  void CloseHost() override { ++closes; }
  std::string AskRegion(int) override { return ""; }
};

// The XDG folders of a sim platform, inside a temp folder.
class SimWorldTest : public testing::Test {
 protected:
  PlatformContext Platform(const std::string& json) {
    return CreateSimPlatform(ParseWorld(json, temp / "world.json"));
  }
  TempDir temp;
  // The XDG variables point into temp for each test, so the sim platform's folders stay there.
  ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "runtime"};
};

// Counts occurrences that do not overlap, because each search restarts after the previous match:
// "aa" occurs once in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST_F(SimWorldTest, TvApplicationHoldingItsMutexClosesTheUpdater) {
  PlatformContext p = Platform(R"({"processes": [
      {"pid": 812, "name": "GuavaTV.exe", "path": "C:\\Program Files\\GuavaTV\\GuavaTV.exe",
       "mutexes": ["GuavaTV Mutex"]}]})");
  RecordingUi ui;
  // A match returns 1 and shows one box that names the expected product three times with every %s
  // filled. It also closes the host once.
  EXPECT_EQ(CheckConflictingTvApp(*p.mutexes, ui), 1);
  ASSERT_EQ(ui.texts.size(), 1u);
  EXPECT_EQ(Count(ui.texts[0], "Corvan PocketView Live"), 3u) << ui.texts[0];
  EXPECT_EQ(ui.texts[0].find("%s"), std::string::npos) << ui.texts[0];
  EXPECT_EQ(ui.closes, 1);
}

TEST_F(SimWorldTest, NoTvApplicationNoMessageAndNoLingeringMutex) {
  PlatformContext p = Platform(R"({"processes": [{"pid": 9, "name": "other.exe", "mutexes": ["Other"]}]})");
  RecordingUi ui;
  // With no conflicting program, the check returns 0 with no box and no close.
  EXPECT_EQ(CheckConflictingTvApp(*p.mutexes, ui), 0);
  EXPECT_EQ(CheckConflictingTvApp(*p.mutexes, ui), 0) << "the first check must not keep the mutex";
  EXPECT_TRUE(ui.texts.empty());
  EXPECT_EQ(ui.closes, 0);
}

// Only the http, https and mailto schemes open, in any letter case. The shell records only the
// opened addresses, in order.
TEST_F(SimWorldTest, CatalogueAddressesOnlyByWebOrMailScheme) {
  PlatformContext p = Platform("{}");
  auto* shell = dynamic_cast<CSimShell*>(p.shell.get());
  ASSERT_NE(shell, nullptr);
  const std::vector<std::string> opened = {"http://fw.corvan.example/a", "HTTPS://fw.corvan.example/b",
                                           "MailTo:support@corvan.example"};
  const std::vector<std::string> refused = {"file:///etc/passwd", "javascript:x", "/bin/sh", ""};
  for (const std::string& address : opened) EXPECT_TRUE(OpenCatalogueAddress(*shell, address)) << address;
  for (const std::string& address : refused) EXPECT_FALSE(OpenCatalogueAddress(*shell, address)) << address;
  EXPECT_EQ(shell->Opened(), opened);
}

// Only the subject and body parameters survive, whatever their letter case. Other parameters are
// dropped, including one whose name is percent-escaped, and the empty pair from "&&" leaves
// nothing.
TEST(PlainMailAddress, KeepsOnlySubjectAndBody) {
  const struct {
    const char* given;
    const char* opened;
  } cases[] = {
      {"mailto:help@corvan.example", "mailto:help@corvan.example"},
      {"mailto:help@corvan.example?Subject=A20&body=Hello", "mailto:help@corvan.example?Subject=A20&body=Hello"},
      {"mailto:help@corvan.example?subject=Hi&attach=/home/user/.ssh/id_rsa", "mailto:help@corvan.example?subject=Hi"},
      {"mailto:help@corvan.example?%61ttach=x&body=y", "mailto:help@corvan.example?body=y"},
      {"mailto:help@corvan.example?cc=other@example.org&&attachment=x", "mailto:help@corvan.example"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainMailAddress(c.given), c.opened) << c.given;
}

TEST(WorldSyntaxError, NamesFileAndLine) {
  const std::string file = "/worlds/broken.json";
  const char* texts[] = {
      "{\n  \"os\": {\"major\": 5},\n  \"windows\": ]\n}\n",
      "{\n  \"a\": 1,\n}\n",   // the error is the brace at the start of line 3
  };
  for (const char* text : texts) {
    try {
      ParseWorld(text, file);
      ADD_FAILURE() << "no error for " << text;
    } catch (const WorldError& e) {
      EXPECT_EQ(e.line, 3) << e.what();
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
  }
}

}  // namespace
