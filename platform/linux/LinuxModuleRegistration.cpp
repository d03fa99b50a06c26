// Module registration in a child process. The caller is a threaded Qt
// program, so the module is never loaded in a bare fork of it: a helper
// program is spawned that loads the module and answers by its exit status.
#include "linux/LinuxModuleRegistration.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"
#include "regmodule/RegModule.h"

extern char** environ;

namespace {

// The caller's environment with `folder` put first on LD_LIBRARY_PATH.
std::vector<std::string> ChildEnvironment(const std::string& folder) {
  std::vector<std::string> env;
  std::string libraryPath = folder;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
      env.emplace_back(*e);
    else if ((*e)[16] != '\0')
      libraryPath += std::string(":") + (*e + 16);
  }
  env.push_back("LD_LIBRARY_PATH=" + libraryPath);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

enum class Wait { Ended, Killed, Lost };

// Waits for the child to end within `timeout`, else kills it; reaps it either way.
Wait WaitOrKill(pid_t pid, std::chrono::milliseconds timeout, int& status) {
  // Readable when the child ends; without it (old kernels) a short poll stands in.
  // (Through syscall: Debian 12's <sys/pidfd.h> declares it without C linkage.)
  const CUniqueFd ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return Wait::Ended;
    if (r < 0 && errno != EINTR) return Wait::Lost;   // reaped elsewhere (SIGCHLD ignored): no answer
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p = {ended.Get(), POLLIN, 0};
    poll(ended ? &p : nullptr, ended ? 1 : 0, static_cast<int>(ended ? left.count() : std::min<long>(left.count(), 50)));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return Wait::Killed;
}

}  // namespace

CChildModuleRegistration::CChildModuleRegistration(std::string helper, std::chrono::milliseconds timeout)
    : helper_(std::move(helper)), timeout_(timeout) {}

bool CChildModuleRegistration::Register(const std::string& hostPath, bool install) {
  const char* what = install ? "register" : "unregister";
  std::error_code ec;
  const std::filesystem::path module = std::filesystem::absolute(hostPath, ec);
  if (ec || hostPath.empty()) return false;

  std::vector<std::string> args = {helper_, module.string(), what};
  std::vector<std::string> env = ChildEnvironment(module.parent_path().string());
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  // The calling thread's blocked and ignored signals are not the helper's.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, helper_.c_str(), nullptr, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    std::fprintf(stderr, "module %s: cannot start %s: %s\n", what, helper_.c_str(), std::strerror(spawned));
    return false;
  }

  int status = 0;
  const Wait wait = WaitOrKill(pid, timeout_, status);
  if (wait != Wait::Ended) {
    if (wait == Wait::Killed)
      std::fprintf(stderr, "module %s: %s did not return within %lld ms\n", what, module.c_str(),
                   static_cast<long long>(timeout_.count()));
    return false;
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "module %s: %s crashed (signal %d)\n", what, module.c_str(), WTERMSIG(status));
    return false;
  }
  // The helper has said why on stderr.
  return WIFEXITED(status) && WEXITSTATUS(status) == kRegModuleDone;
}

std::unique_ptr<IModuleRegistration> CreateLinuxModuleRegistration() {
  return std::make_unique<CChildModuleRegistration>(OwnInstallFolder() + "/" + kRegModuleProgram);
}
