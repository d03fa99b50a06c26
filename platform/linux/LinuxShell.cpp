/*
 * Starts programs, or opens files and addresses, without waiting for them to finish. Open gives
 * its argument to xdg-open, found on PATH, and Start runs the given program path as it is. Both
 * pass the caller's environment to the child, and a detached thread reaps each child.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "linux/LinuxBackends.h"

extern char** environ;

namespace {

// Waits for this one child only, so a SIGCHLD handler elsewhere is not disturbed
// and the child never lingers as a zombie.
void ReapInBackground(pid_t child) {
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
}

bool Spawn(const std::string& program, const std::vector<std::string>& args, bool searchPath) {
  std::vector<char*> argv;
  // argv holds the program, then the arguments, then the null terminator posix_spawn needs; the
  // pointers borrow from strings that outlive the call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int error = searchPath ? posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ)
                         : posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // Success means only that the child was created: an xdg-open that fails later still counts as
  // true.
  if (error != 0) return false;
  ReapInBackground(child);
  return true;
}

class CLinuxShell : public IShell {
 public:
  bool Open(const std::string& fileOrAddress) override {
    if (fileOrAddress.empty()) return false;
    return Spawn("xdg-open", {fileOrAddress}, true);
  }

  bool Start(const std::string& program, const std::vector<std::string>& args) override {
    if (program.empty()) return false;
    return Spawn(program, args, false);
  }
};

}  // namespace

std::unique_ptr<IShell> CreateLinuxShell() { return std::make_unique<CLinuxShell>(); }
