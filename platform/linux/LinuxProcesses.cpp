/*
 * Lists the current user's processes from /proc and asks them to close or ends them. Each
 * process's start time tells it apart from a later process that reuses its id. List keeps every
 * numeric /proc entry whose exe link can be read and whose real uid is ours. RequestClose,
 * WaitForExit and Terminate check StillSame first, so they never act on a reused pid. RequestClose
 * tries the process's windows before SIGTERM, and Terminate sends SIGKILL and then waits up to one
 * second.
 */
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Processes.h"
#include "platform/UniqueFd.h"
#include "platform/WindowFinder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPollMs = 10;

std::string ProcFile(std::uint32_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

// Field 22 of /proc/PID/stat, counted after the command's closing parenthesis;
// 0 for a process that is gone or has ended (a zombie waits only for its parent).
std::uint64_t StartTime(std::uint32_t pid) {
  std::ifstream in(ProcFile(pid, "stat"));
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name can contain spaces or ')', so fields are counted from the last ')'. Field 3
  // is the state, and field 22 is the start time in clock ticks since boot.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && (fields >> field); ++i) {
    if (i == 3 && (field == "Z" || field == "X")) return 0;
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

bool OwnedByUs(std::uint32_t pid) {
  std::ifstream in(ProcFile(pid, "status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream ids(line.substr(4));
      unsigned real = 0;
      ids >> real;
      return real == getuid();
    }
  return false;
}

// The process still runs and is the one listed, not a later one with its id.
bool StillSame(const ProcessInfo& p) { return p.pid != 0 && StartTime(p.pid) == p.startTime && p.startTime != 0; }

class CLinuxProcesses : public IProcesses {
 public:
  explicit CLinuxProcesses(IWindowFinder& windows) : windows_(windows) {}

  std::vector<ProcessInfo> List() override {
    std::vector<ProcessInfo> list;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string id = entry.path().filename().string();
      // Entries that are not numbers, such as "self", are skipped.
      if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
      ProcessInfo p;
      p.pid = static_cast<std::uint32_t>(std::stoul(id));
      std::error_code linkEc;
      const fs::path exe = fs::read_symlink(entry.path() / "exe", linkEc);
      // Processes whose exe link cannot be read, such as kernel threads, are left out.
      if (linkEc || !OwnedByUs(p.pid)) continue;
      p.path = exe.string();
      p.name = exe.filename().string();
      p.startTime = StartTime(p.pid);
      list.push_back(std::move(p));
    }
    return list;
  }

  bool RequestClose(const ProcessInfo& p) override {
    if (!StillSame(p)) return false;
    bool asked = false;
    // Putting "|| asked" after the call keeps short-circuiting from skipping later windows.
    // SIGTERM is sent only when no window took the close request.
    for (WindowId window : windows_.WindowsOfProcess(p.pid)) asked = windows_.PostClose(window) || asked;
    return asked || kill(static_cast<pid_t>(p.pid), SIGTERM) == 0;
  }

  bool WaitForExit(const ProcessInfo& p, int ms) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    CUniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(p.pid), 0)));
    // The StillSame check comes after opening the pidfd, which makes sure the pidfd refers to the
    // listed process. Without a pidfd, the code polls every kPollMs until the deadline.
    if (pidfd && StillSame(p)) {
      pollfd waiter{pidfd.Get(), POLLIN, 0};
      return poll(&waiter, 1, ms) > 0;
    }
    while (StillSame(p)) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
  }

  bool Terminate(const ProcessInfo& p) override {
    // A process that is already gone counts as terminated.
    if (!StillSame(p)) return true;
    if (kill(static_cast<pid_t>(p.pid), SIGKILL) != 0) return false;
    return WaitForExit(p, 1000);
  }

 private:
  IWindowFinder& windows_;
};

}  // namespace

std::unique_ptr<IProcesses> CreateLinuxProcesses(IWindowFinder& windows) {
  return std::make_unique<CLinuxProcesses>(windows);
}
