// Module registration: the helper program in a child process against real
// test modules (tests/platform/modules), and the simulated backend's script.
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "linux/LinuxModuleRegistration.h"
#include "platform/SystemPower.h"
#include "platform/World.h"
#include "regmodule/RegModule.h"
#include "sim/SimModuleRegistration.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::ScopedEnv;
using testutil::Shell;
using testutil::TempDir;

namespace {

std::string Module(const std::string& name) { return std::string(CORVAN_TEST_MODULES) + "/" + name; }
std::string Helper() { return testutil::BinDir() + "/" + kRegModuleProgram; }

// No child of ours is left, running or unreaped.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

struct RegistrationCase {
  const char* file;   // in the modules folder, or an absolute path
  bool install;
  bool expected;
};

TEST(LinuxModuleRegistration, EachOutcomeOfTheModuleCall) {
  const std::string notALibrary = testutil::SourceDir() + "/tests/platform/CMakeLists.txt";
  const RegistrationCase cases[] = {
      {"mod_succeeds.so", true, true},
      {"mod_succeeds.so", false, true},    // a positive result is a success too
      {"mod_fails.so", true, false},       // negative as a 32-bit code, whatever the module's `long`
      {"mod_fails.so", false, false},
      {"mod_segv.so", true, false},
      {"mod_aborts.so", false, false},
      {"mod_lacks.so", true, false},
      {"mod_lacks.so", false, false},
      {"mod_hangs.so", true, false},       // killed at the time-out
      {"mod_absent.so", true, false},
      {notALibrary.c_str(), true, false},
  };
  for (const RegistrationCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.install ? " register" : " unregister"));
    const std::string path = c.file[0] == '/' ? c.file : Module(c.file);
    // Only the hanging module meets the short time-out.
    const bool hangs = std::string(c.file) == "mod_hangs.so";
    CChildModuleRegistration registration(Helper(), hangs ? std::chrono::milliseconds(300) : kModuleCallTimeout);
    EXPECT_EQ(registration.Register(path, c.install), c.expected);
    EXPECT_TRUE(NoChildLeft());
  }
}

// The module runs with its own folder first on the library path (the caller's
// entries kept after it), and each call reaches the function it names.
TEST(LinuxModuleRegistration, ModuleFolderIsSearchedAndCallsAreToldApart) {
  TempDir temp;
  fs::copy_file(Module("mod_marks.so"), temp / "mod_marks.so");
  fs::copy_file(Module("dep/libcorvan_test_module_dep.so"), temp / "libcorvan_test_module_dep.so");
  ScopedEnv path("LD_LIBRARY_PATH", "/nonexistent/corvan-libs");
  auto registration = CreateLinuxModuleRegistration();   // the helper found beside this program
  EXPECT_TRUE(registration->Register(temp / "mod_marks.so", true));
  EXPECT_TRUE(registration->Register(temp / "mod_marks.so", false));
  const std::string libraryPath = temp.path() + ":/nonexistent/corvan-libs";
  EXPECT_EQ(ReadFile(temp / "marker.txt"),
            "register dep " + libraryPath + "\nunregister dep " + libraryPath + "\n");

  // Where the library is not beside it, it cannot load.
  EXPECT_FALSE(registration->Register(Module("mod_marks.so"), true));
}

TEST(LinuxModuleRegistration, MissingHelperFails) {
  CChildModuleRegistration registration("/nonexistent/corvan-regmodule");
  EXPECT_FALSE(registration.Register(Module("mod_succeeds.so"), true));
}

// The helper's exit status is the whole answer: one code per reason.
TEST(RegModuleHelper, ExitStatusNamesTheOutcome) {
  const struct {
    std::string arguments;
    int status;
  } cases[] = {
      {Module("mod_succeeds.so") + " register", kRegModuleDone},
      {Module("mod_fails.so") + " unregister", kRegModuleFailed},
      {Module("mod_lacks.so") + " register", kRegModuleNoFunction},
      {Module("mod_absent.so") + " register", kRegModuleCannotLoad},
      {Module("mod_succeeds.so") + " install", kRegModuleUsage},
      {Module("mod_succeeds.so"), kRegModuleUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const int status = Shell(Helper() + " " + c.arguments).first;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
  // A bare file name is the one in the current folder, never one on the library path.
  const int status = Shell("cd " + std::string(CORVAN_TEST_MODULES) + " && " + Helper() + " mod_succeeds.so register").first;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kRegModuleDone);
}

// The world's script fails a module by its file name in any letter case, even
// one that would succeed; other modules reach the real registration.
TEST(SimModuleRegistration, ScriptedModulesFailOthersAreRealCalls) {
  TempDir temp;
  fs::copy_file(Module("mod_succeeds.so"), temp / "other.so");
  auto world = ParseWorld(R"({"modules": {"MOD_SUCCEEDS.SO": "fail", "gone.dll": "crash"}})", temp / "world.json");
  CSimModuleRegistration registration(*world, CreateLinuxModuleRegistration());

  testing::internal::CaptureStdout();
  EXPECT_FALSE(registration.Register(Module("mod_succeeds.so"), true));
  EXPECT_FALSE(registration.Register("/nowhere/GONE.dll", false));
  EXPECT_TRUE(registration.Register(temp / "other.so", false));
  EXPECT_FALSE(registration.Register("/nowhere/absent.so", true));
  const std::vector<std::string> expected = {
      "module register: " + Module("mod_succeeds.so"), "module unregister: /nowhere/GONE.dll",
      "module unregister: " + (temp / "other.so"), "module register: /nowhere/absent.so"};
  std::string printed;
  for (const std::string& line : expected) printed += line + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
  EXPECT_EQ(registration.Calls(), expected);
}

TEST(SimPower, RestartIsRequestedUnlessTheWorldRefuses) {
  const struct {
    const char* world;
    bool expected;
    const char* printed;
  } cases[] = {
      {"{}", true, "system restart requested\n"},
      {R"({"restart": "refuse"})", false, "system restart refused\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.world);
    auto power = CreateSimPower(*ParseWorld(c.world, "/tmp/world.json"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(power->RequestRestart(), c.expected);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
}

// A script the backends do not know is the world's error, not a silent success.
TEST(SimWorldScripts, UnknownModuleAndRestartScriptsAreRejected) {
  for (const char* text : {R"({"modules": ["a.dll"]})", R"({"modules": {"a.dll": "explode"}})",
                           R"({"modules": {"a.dll": true}})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(CreateSimModuleRegistration(*ParseWorld(text, "/tmp/world.json")), WorldError);
  }
  for (const char* text : {R"({"restart": "refused"})", R"({"restart": false})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(CreateSimPower(*ParseWorld(text, "/tmp/world.json")), WorldError);
  }
}

}  // namespace
