// One updater at a time: a second updater brings the first one's window to
// the front and leaves. Two real updater processes on the X server of
// xvfb-run (no window manager, so stacking is plain XQueryTree order).
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "linux/LinuxBackends.h"

#include <X11/Xlib.h>

extern char** environ;

using testutil::TempDir;

namespace {

using Clock = std::chrono::steady_clock;
const std::string kTitle = std::string("Corvan Firmware Updater v") + CORVAN_TEST_VERSION;

// A child process, ended and reaped at the latest when the object goes.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& env) {
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
  }
  ~Child() { End(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    pid_ = -1;
    return false;
  }
  int ExitStatus() const { return status_; }
  // SIGTERM, then SIGKILL when it does not go within a few seconds.
  void End() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    for (auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until && Running();)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!Running()) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

class UpdaterInstances : public testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') GTEST_SKIP() << "no X display";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open " << name;
    ASSERT_EQ(mkdir((temp / "runtime").c_str(), 0700), 0);
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
  }

  // The test's environment without the offscreen platform and the sim world,
  // with the XDG folders inside the temp folder.
  std::vector<std::string> ChildEnvironment() const {
    const char* dropped[] = {"QT_QPA_PLATFORM", "CORVAN_WORLD", "CORVAN_AUTOPILOT", "CORVAN_SNAPSHOT",
                             "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",   "XDG_DATA_HOME"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (std::find(std::begin(dropped), std::end(dropped), name) == std::end(dropped)) env.push_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + temp / "runtime");
    env.push_back("XDG_CONFIG_HOME=" + temp / "config");
    env.push_back("XDG_CACHE_HOME=" + temp / "cache");
    env.push_back("XDG_DATA_HOME=" + temp / "data");
    return env;
  }

  Window TopLevelOf(Window window) const {
    for (int depth = 0; depth < 64; ++depth) {
      Window root = None, parent = None, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, window, &root, &parent, &children, &count)) break;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == None) break;
      window = parent;
    }
    return window;
  }

  // Mapped and shown: the page the user sees, not one of the pages still hidden.
  bool Viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  }

  // Position in the root's children, bottom to top; -1 when not there.
  int StackIndex(Window window) const {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    int index = -1;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i)
        if (children[i] == window) index = static_cast<int>(i);
    }
    if (children != nullptr) XFree(children);
    return index;
  }

  TempDir temp;
  Display* display = nullptr;
};

TEST_F(UpdaterInstances, SecondUpdaterRaisesTheFirstAndLeaves) {
  const std::string program = testutil::BinDir() + "/CorvanFirmwareUpdater";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  auto finder = CreateX11WindowFinder();

  Child first(program, ChildEnvironment());
  ASSERT_TRUE(first.Started());
  WindowId found = 0;
  for (auto until = Clock::now() + std::chrono::seconds(20); !found && Clock::now() < until && first.Running();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    found = finder->Find("", kTitle);
    // Every page is a window with this title; until the first page is mapped, a hidden one may be found.
    if (found && !Viewable(static_cast<Window>(found))) found = 0;
  }
  ASSERT_NE(found, 0u) << "the first updater shows no window titled " << kTitle;
  const Window updater = TopLevelOf(static_cast<Window>(found));

  // A window of our own over the whole screen: the updater is no longer on top.
  Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, 0),
                                     DisplayHeight(display, 0), 0, 0, 0);
  XStoreName(display, cover, "Corvan test cover");
  XMapRaised(display, cover);
  XSync(display, False);
  ASSERT_GE(StackIndex(updater), 0);
  ASSERT_GT(StackIndex(cover), StackIndex(updater));

  Child second(program, ChildEnvironment());
  ASSERT_TRUE(second.Started());
  bool exited = false, onlyTheFirstWindow = true;
  for (auto until = Clock::now() + std::chrono::seconds(15); Clock::now() < until;) {
    onlyTheFirstWindow = onlyTheFirstWindow && finder->Find("", kTitle) == found;
    if (!second.Running()) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(exited) << "the second updater keeps running";
  EXPECT_TRUE(onlyTheFirstWindow) << "the second updater showed a window of its own";
  EXPECT_TRUE(WIFEXITED(second.ExitStatus()) && WEXITSTATUS(second.ExitStatus()) == 0)
      << "status " << second.ExitStatus();
  EXPECT_EQ(finder->Find("", kTitle), found);
  EXPECT_GT(StackIndex(updater), StackIndex(cover)) << "the first updater's window comes to the front";
  EXPECT_TRUE(first.Running()) << "the first updater keeps running";

  XDestroyWindow(display, cover);
  XSync(display, False);
  first.End();
}

}  // namespace
