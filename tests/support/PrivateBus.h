#pragma once
// A private dbus-daemon for tests against mock services (python3-dbus scripts
// that print "ready" once they own their name), and the child process that
// starts either.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace testutil {

// A child with its stdout on a pipe, killed with us should the test die first.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(const std::vector<std::string>& args) { Start(args); }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // args[0] is a path: no PATH search.
  void Start(const std::vector<std::string>& args) {
    Stop();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The parent may have died before prctl took effect.
      if (getppid() != parent) _exit(127);
      dup2(fds[1], 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return;
    }
    pid_ = pid;
    out_ = fds[0];
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    pid_ = -1;
    out_ = -1;
  }

  // The first line the child prints, "" when none comes within ten seconds.
  std::string FirstLine() const {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd p = {out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return "";
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// A dbus-daemon listening in `dir` (which holds its bus.conf), its address in
// the variable `envName` from Start to the end of the object. Services in
// `serviceDir`, when given, start on demand; their files are read at Start.
class PrivateBus {
 public:
  PrivateBus(const std::string& dir, const char* envName, const std::string& serviceDir = "")
      : config_(dir + "/bus.conf"), envName_(envName) {
    const std::string services = serviceDir.empty() ? "" : "<servicedir>" + serviceDir + "</servicedir>";
    WriteFile(config_,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:dir=" + dir + "</listen>"
              "<auth>EXTERNAL</auth>" + services +
              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // False when the daemon gives no address.
  bool Start() {
    daemon_.Start({"/usr/bin/dbus-daemon", "--config-file=" + config_, "--print-address=1", "--nofork"});
    address_ = daemon_.FirstLine();
    if (address_.empty()) return false;
    env_.emplace(envName_, address_);
    return true;
  }
  const std::string& Address() const { return address_; }

 private:
  std::string config_;
  const char* envName_;
  std::string address_;
  ChildProcess daemon_;
  std::optional<ScopedEnv> env_;
};

}  // namespace testutil
