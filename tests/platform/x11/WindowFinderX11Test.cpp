// The X11 window finder against a real X server (run under xvfb-run: no
// window manager, so stacking is plain XQueryTree order).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "linux/LinuxBackends.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Our own client connection with two named, mapped top-level windows.
class CX11Desktop : public testing::Test {
 protected:
  // Skips when DISPLAY is unset or empty; XOpenDisplay(nullptr) reads that same variable. Lower is
  // created and mapped before upper, so with no window manager upper starts above it. XSync makes
  // both windows exist on the server before the finder looks.
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') GTEST_SKIP() << "no X display";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open " << name;
    lower = MakeWindow("Corvan Lower", "corvanLower", "CorvanTestLower");
    upper = MakeWindow("Corvan Upper", "corvanUpper", "CorvanTestUpper");
    XSync(display, False);
  }

  // Closing the connection also destroys the windows this client created.
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
  }

  // Sets the title both as WM_NAME and as the UTF-8 _NET_WM_NAME, and sets the resource name and
  // class as the class hint. It also lists WM_DELETE_WINDOW in WM_PROTOCOLS, which is what
  // PostClose's event is checked against. The window is mapped but not synced here.
  Window MakeWindow(const char* title, const char* resName, const char* resClass) {
    Window root = DefaultRootWindow(display);
    Window window = XCreateSimpleWindow(display, root, 10, 10, 120, 80, 0, 0, 0);
    XStoreName(display, window, title);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
    XClassHint hint{const_cast<char*>(resName), const_cast<char*>(resClass)};
    XSetClassHint(display, window, &hint);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    return window;
  }

  // Root children, bottom to top, reduced to the two test windows.
  std::vector<Window> Stacking() {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the root's children from bottom to top. Other clients' windows are filtered
    // out, and the returned array must be released with XFree.
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    std::vector<Window> order;
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == lower || children[i] == upper) order.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    return order;
  }

  Display* display = nullptr;
  Window lower = None;
  Window upper = None;
};

TEST_F(CX11Desktop, FindsByTitleAndByEitherClassString) {
  auto finder = CreateX11WindowFinder();
  EXPECT_EQ(finder->Find("", "Corvan Lower"), lower);
  EXPECT_EQ(finder->Find("corvanUpper", ""), upper);
  EXPECT_EQ(finder->Find("CorvanTestUpper", "Corvan Upper"), upper);
  EXPECT_EQ(finder->Find("CorvanTestLower", "Corvan Upper"), 0u) << "both parts must match";
  EXPECT_EQ(finder->Find("", "Corvan"), 0u) << "titles match exactly";
}

TEST_F(CX11Desktop, PrefersTheMappedWindowOfTwoWithOneTitle) {
  // hidden is unmapped and then raised to the top, so a finder going by stacking alone would
  // return it; the test expects the mapped twin instead.
  Window hidden = MakeWindow("Corvan Twin", "twin", "Twin");
  Window shown = MakeWindow("Corvan Twin", "twin", "Twin");
  XUnmapWindow(display, hidden);
  XRaiseWindow(display, hidden);
  XSync(display, False);
  EXPECT_EQ(CreateX11WindowFinder()->Find("", "Corvan Twin"), shown);
}

TEST_F(CX11Desktop, BringToTopRaisesTheLowerWindow) {
  // With no window manager, creation order is the stacking order.
  ASSERT_EQ(Stacking(), (std::vector<Window>{lower, upper}));
  auto finder = CreateX11WindowFinder();
  ASSERT_TRUE(finder->BringToTop(finder->Find("", "Corvan Lower")));
  EXPECT_EQ(Stacking(), (std::vector<Window>{upper, lower}));
}

TEST_F(CX11Desktop, PostCloseDeliversDeleteWindow) {
  auto finder = CreateX11WindowFinder();
  ASSERT_TRUE(finder->PostClose(upper));
  XSync(display, False);
  XEvent event{};
  bool received = false;
  // Delivery is asynchronous; wait generously for the one event.
  for (int i = 0; i < 500 && !received; ++i) {
    // Polls up to 500 times at 10 ms intervals, about five seconds in all. The XSync between polls
    // flushes the connection and pulls in pending events.
    if (XCheckTypedWindowEvent(display, upper, ClientMessage, &event)) {
      received = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      XSync(display, False);
    }
  }
  ASSERT_TRUE(received);
  // A close request arrives as a ClientMessage of type WM_PROTOCOLS whose first data word is the
  // WM_DELETE_WINDOW atom.
  EXPECT_EQ(event.xclient.message_type, XInternAtom(display, "WM_PROTOCOLS", False));
  EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), XInternAtom(display, "WM_DELETE_WINDOW", False));
}

TEST_F(CX11Desktop, VanishedWindowsFailQuietly) {
  auto finder = CreateX11WindowFinder();
  WindowId id = finder->Find("", "Corvan Upper");
  ASSERT_EQ(id, upper);
  // The window is destroyed through the test's connection and synced, so the server has dropped
  // the id before the finder uses it.
  XDestroyWindow(display, upper);
  XSync(display, False);
  EXPECT_FALSE(finder->BringToTop(id));
  EXPECT_FALSE(finder->PostClose(id));
  EXPECT_EQ(finder->Find("", "Corvan Upper"), 0u);
  // A later search still finds lower, which shows the failed calls on the dead id left the finder
  // usable.
  EXPECT_EQ(finder->Find("", "Corvan Lower"), lower) << "the finder still works afterwards";
}

}  // namespace
