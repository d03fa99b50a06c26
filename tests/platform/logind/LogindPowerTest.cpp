// Restart through logind: a private dbus-daemon (CORVAN_LOGIND_BUS) with
// mock-logind.py on it, which logs each Reboot and may refuse it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/SystemPower.h"

using testutil::ReadFile;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Debian's python, which has the dbus module (a python3 earlier on PATH may not).
const char* const kPython = "/usr/bin/python3";

// A child with its stdout on a pipe, killed with us should the test die first.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(fds[1], 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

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

// A private bus, named by CORVAN_LOGIND_BUS for the life of the object.
class PrivateBus {
 public:
  explicit PrivateBus(const TempDir& temp)
      : config_(WriteConfig(temp)),
        daemon_({"/usr/bin/dbus-daemon", "--config-file=" + config_, "--print-address=1", "--nofork"}),
        address_(daemon_.FirstLine()),
        env_("CORVAN_LOGIND_BUS", address_) {}
  const std::string& Address() const { return address_; }

 private:
  static std::string WriteConfig(const TempDir& temp) {
    WriteFile(temp / "bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:dir=" + temp.path() + "</listen>"
              "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    return temp / "bus.conf";
  }

  std::string config_;
  Child daemon_;
  std::string address_;
  ScopedEnv env_;
};

// One Reboot(true) reaches logind whatever it answers; only its success is a true.
TEST(LogindPower, RebootIsAskedInteractivelyAndItsAnswerReturned) {
  const struct {
    const char* refuse;   // the D-Bus error the mock answers with
    bool expected;
  } cases[] = {
      {"", true},
      {"org.freedesktop.PolicyKit1.Error.NotAuthorized", false},
      {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", false},
      {"org.freedesktop.login1.OperationInProgress", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refuse);
    TempDir temp;
    PrivateBus bus(temp);
    ASSERT_FALSE(bus.Address().empty());
    Child mock({kPython, testutil::SourceDir() + "/tests/platform/logind/mock-logind.py", "--address",
                bus.Address(), "--log", temp / "calls.log", "--refuse", c.refuse});
    ASSERT_EQ(mock.FirstLine(), "ready");
    EXPECT_EQ(CreateLogindPower()->RequestRestart(), c.expected);
    EXPECT_EQ(ReadFile(temp / "calls.log"), "Reboot true\n");
  }
}

TEST(LogindPower, NoLogindOrNoBusIsARefusal) {
  TempDir temp;
  {
    PrivateBus bus(temp);
    ASSERT_FALSE(bus.Address().empty());
    EXPECT_FALSE(CreateLogindPower()->RequestRestart());
  }
  ScopedEnv nowhere("CORVAN_LOGIND_BUS", "unix:path=" + (temp / "no-bus"));
  EXPECT_FALSE(CreateLogindPower()->RequestRestart());
}

}  // namespace
