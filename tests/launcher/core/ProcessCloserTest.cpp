// Ending a running program by name: real processes of this user (one that
// ends on SIGTERM, one that ignores it), the simulated ones, and the
// program-name rule between the system's names and the host's.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "ProcessCloser.h"
#include "TestUtil.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/World.h"

extern char** environ;

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A copy of /bin/sh under a name of its own, running `script`.
class Child {
 public:
  Child(const std::string& program, const std::string& script) {
    std::filesystem::copy_file("/bin/sh", program, std::filesystem::copy_options::overwrite_existing);
    const char* argv[] = {program.c_str(), "-c", script.c_str(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

 private:
  pid_t pid_ = -1;
};

TEST(ProcessCloserTest, RealProcessesByTheirSystemName) {
  testutil::TempDir temp;
  PlatformContext platform = CreateLinuxPlatform();
  IProcesses& processes = *platform.processes;
  const std::string polite = temp / ("CorvanPolite" + std::to_string(getpid()));
  const std::string stubborn = temp / ("CorvanStubborn" + std::to_string(getpid()));
  // Bounded and detached from the test's output, so a failed test leaves nothing behind for long.
  Child a(polite, "exec >/dev/null 2>&1; sleep 20 & wait");
  Child b(stubborn, "exec >/dev/null 2>&1; trap '' TERM; i=0; while [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done");
  ASSERT_TRUE(WaitUntil([&] {
    for (const ProcessInfo& p : processes.List())
      if (p.path == stubborn) return true;
    return false;
  }, 5000));
  EXPECT_TRUE(CloseByName(processes, "corvanpolite" + std::to_string(getpid()) + ".EXE", 3000));
  EXPECT_TRUE(WaitUntil([&] { return !a.Running(); }, 3000));
  EXPECT_TRUE(CloseByName(processes, "CorvanStubborn" + std::to_string(getpid()) + ".exe", 300));   // killed after the wait
  EXPECT_TRUE(WaitUntil([&] { return !b.Running(); }, 3000));
  EXPECT_FALSE(CloseByName(processes, "CorvanNotRunning.exe", 100));
}

TEST(ProcessCloserTest, SimulatedProcessesCloseOrIgnore) {
  testutil::TempDir temp;
  PlatformContext p = CreateSimPlatform(ParseWorld(
      R"({"processes": [{"pid": 7, "name": "CorvanFirmwareUpdater", "path": "/opt/corvan/CorvanFirmwareUpdater"},
                        {"pid": 8, "name": "Stubborn", "onClose": "ignore"}]})",
      temp / "world.json"));
  EXPECT_TRUE(CloseByName(*p.processes, "CorvanFirmwareUpdater.exe", 3000));
  EXPECT_TRUE(CloseByName(*p.processes, "stubborn.exe", 10));
  EXPECT_TRUE(p.processes->List().empty());
  EXPECT_FALSE(CloseByName(*p.processes, "CorvanFirmwareUpdater.exe", 10));
}

TEST(ProcessCloserTest, HostProgramNames) {
  EXPECT_EQ(HostProgramName("CorvanFirmwareUpdater.exe"), "CorvanFirmwareUpdater");
  EXPECT_EQ(HostProgramName("FwLauncher.EXE"), "FwLauncher");
  EXPECT_EQ(HostProgramName("FwLauncher.ex_"), "FwLauncher.ex_");
  EXPECT_EQ(HostProgramName(".exe"), ".exe");
  EXPECT_EQ(HostProgramName("readme.txt"), "readme.txt");
}

}  // namespace
