// Our headers first: Xlib's macros (None, Status, ...) would clash with them.
#include "linux/LinuxBackends.h"
#include "platform/UniqueHandle.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Declared ahead so that CErrorRouting can keep pointers to connections.
class CX11Connection;

// Xlib's error handlers are process-wide; errors on our own connections (mostly
// BadWindow for windows that vanished between two requests) are only noted, and
// a lost server does not end the process. Other connections keep the handlers
// that were there before.
class CErrorRouting {
 public:
  // The first Add builds Instance(), which installs the process-wide handlers, so they are only
  // replaced once a connection exists.
  static void Add(CX11Connection* connection) {
    std::lock_guard guard(Instance().lock);
    Instance().connections.insert(connection);
  }
  static void Remove(CX11Connection* connection) {
    std::lock_guard guard(Instance().lock);
    Instance().connections.erase(connection);
  }

 private:
  // The old handlers are kept so that errors on displays outside the set still reach them.
  CErrorRouting() {
    previous = XSetErrorHandler(&CErrorRouting::OnError);
    previousIo = XSetIOErrorHandler(&CErrorRouting::OnIoError);
  }
  static CErrorRouting& Instance() {
    static CErrorRouting routing;
    return routing;
  }
  static int OnError(Display* display, XErrorEvent* error);
  static int OnIoError(Display* display);
  CX11Connection* Find(Display* display) const;

  // The lock guards the set against Add and Remove running on other threads while a handler
  // searches it.
  std::mutex lock;
  std::set<CX11Connection*> connections;
  XErrorHandler previous = nullptr;
  XIOErrorHandler previousIo = nullptr;
};

// One display connection. An I/O error (the server went away) marks it broken
// instead of ending the process.
class CX11Connection {
 public:
  explicit CX11Connection(Display* display) : display(display) {
    // The exit handler is registered before the connection joins the routing set, so an I/O error
    // can never find a connection without one.
    XSetIOErrorExitHandler(display, &CX11Connection::OnIoError, this);
    CErrorRouting::Add(this);
  }
  // Leaving the set before XCloseDisplay means no handler can look up a display that is already
  // closed.
  ~CX11Connection() {
    CErrorRouting::Remove(this);
    XCloseDisplay(display);
  }
  CX11Connection(const CX11Connection&) = delete;
  CX11Connection& operator=(const CX11Connection&) = delete;

  Display* Get() const { return display; }
  bool Usable() const { return !broken; }
  // failed covers one batch of requests and is cleared before each batch; broken is never reset.
  void NoteError() { failed = true; }
  void ClearErrors() { failed = false; }
  // Waits for the server to handle everything sent, then tells whether all went well.
  bool Synced() {
    if (broken) return false;
    // XSync waits for all replies, so by now every error from the batch has passed through OnError
    // and set failed.
    XSync(display, False);
    return !failed && !broken;
  }

 private:
  // Once broken, Connect returns false for good: tried stays true, so no new connection is
  // attempted.
  static void OnIoError(Display*, void* self) { static_cast<CX11Connection*>(self)->broken = true; }

  Display* display;
  std::atomic<bool> broken = false;
  std::atomic<bool> failed = false;
};

CX11Connection* CErrorRouting::Find(Display* display) const {
  for (CX11Connection* connection : connections) {
    if (connection->Get() == display) return connection;
  }
  return nullptr;
}

// Xlib ignores the return value; returning 0 for our own display just records the error and lets
// the request's caller carry on.
int CErrorRouting::OnError(Display* display, XErrorEvent* error) {
  CErrorRouting& routing = Instance();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard guard(routing.lock);
    if (CX11Connection* connection = routing.Find(display)) {
      connection->NoteError();
      return 0;
    }
    previous = routing.previous;
  }
  // The old handler runs after the lock is released.
  return previous != nullptr ? previous(display, error) : 0;
}

// Returning hands over to the connection's exit handler, which marks it broken.
int CErrorRouting::OnIoError(Display* display) {
  CErrorRouting& routing = Instance();
  XIOErrorHandler previous = nullptr;
  {
    std::lock_guard guard(routing.lock);
    if (routing.Find(display) != nullptr) return 0;
    previous = routing.previousIo;
  }
  return previous != nullptr ? previous(display) : 0;
}

using XData = UniqueHandle<unsigned char, XFree>;

struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  XData data;
};

// Each byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 0xA9.
std::string Latin1ToUtf8(const unsigned char* text, unsigned long size) {
  std::string out;
  for (unsigned long i = 0; i < size; ++i) {
    unsigned char c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class CX11WindowFinder : public IWindowFinder {
 public:
  // Goes through the candidates topmost first and returns the first match that is viewable, or
  // else the first match at all, or else None (0). An empty class or title matches any window.
  WindowId Find(const std::string& className, const std::string& title) override {
    std::lock_guard guard(lock);
    if (!Connect()) return 0;
    Window fallback = None;
    for (Window window : Candidates()) {
      if (!Matches(window, className, title)) continue;
      if (IsMapped(window)) return window;
      if (fallback == None) fallback = window;
    }
    return fallback;
  }

  bool BringToTop(WindowId id) override {
    std::lock_guard guard(lock);
    Window window = ToWindow(id);
    if (window == None || !Connect() || !Exists(window)) return false;
    connection->ClearErrors();
    if (HasWindowManager()) {
      Atom above = Intern("_NET_WM_STATE_ABOVE");
      // Source indication 1: a normal application asks.
      SendToRoot(window, Intern("_NET_WM_STATE"), {1, static_cast<long>(above), 0, 1});
      SendToRoot(window, Intern("_NET_WM_STATE"), {0, static_cast<long>(above), 0, 1});
      SendToRoot(window, Intern("_NET_ACTIVE_WINDOW"), {1, CurrentTime, 0, 0});
    } else {
      // Without a manager the top-level ancestor is raised, since raising an inner window only
      // reorders it among its siblings.
      XRaiseWindow(Dpy(), TopLevelOf(window));
    }
    // True only if no X error arrived since ClearErrors.
    return connection->Synced();
  }

  // WM_DELETE_WINDOW asks the client to close; a true result only means the event was sent without
  // error, not that the window closed.
  bool PostClose(WindowId id) override {
    std::lock_guard guard(lock);
    Window window = ToWindow(id);
    if (window == None || !Connect() || !Exists(window)) return false;
    connection->ClearErrors();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(Dpy(), window, False, NoEventMask, &event);
    return connection->Synced() && sent != 0;
  }

  std::vector<WindowId> WindowsOfProcess(std::uint32_t pid) override {
    std::lock_guard guard(lock);
    std::vector<WindowId> found;
    if (!Connect()) return found;
    for (Window window : Candidates()) {
      // Windows without a single 32-bit _NET_WM_PID value are skipped; the value is read as a
      // long, as format-32 data is delivered.
      const Property owner = Read(window, Intern("_NET_WM_PID"), XA_CARDINAL);
      if (owner.format == 32 && owner.count == 1 && static_cast<std::uint32_t>(*reinterpret_cast<const long*>(owner.data.get())) == pid)
        found.push_back(window);
    }
    return found;
  }

 private:
  // Only one attempt is ever made: without a display, every later call fails at once.
  bool Connect() {
    if (!tried) {
      tried = true;
      if (Display* display = XOpenDisplay(nullptr)) connection = std::make_unique<CX11Connection>(display);
    }
    return connection != nullptr && connection->Usable();
  }

  Display* Dpy() const { return connection->Get(); }
  Window Root() const { return DefaultRootWindow(Dpy()); }
  // False for only_if_exists, so a missing atom is created rather than returned as None.
  Atom Intern(const char* name) const { return XInternAtom(Dpy(), name, False); }

  // X window ids are 29 bits; anything larger is not ours to handle.
  static Window ToWindow(WindowId id) {
    // Callers treat None as failure, so an id above 32 bits ends the call with false.
    return id > 0xFFFFFFFFu ? None : static_cast<Window>(id);
  }

  Property Read(Window window, Atom property, Atom type) const {
    Property result;
    unsigned char* data = nullptr;
    unsigned long remaining = 0;
    // The length is counted in 32-bit units, so at most 4 MiB is read and any remainder is
    // dropped.
    int status = XGetWindowProperty(Dpy(), window, property, 0, 1 << 20, False, type, &result.type,
                                    &result.format, &result.count, &remaining, &data);
    result.data.reset(data);
    // On failure or with no data the result is reset, so callers see type None and format 0.
    if (status != Success || result.data == nullptr) result = Property{};
    return result;
  }

  // Format-32 data arrives as an array of long, whatever the word size.
  std::optional<std::vector<Window>> WindowList(Window window, Atom property) const {
    Property list = Read(window, property, XA_WINDOW);
    if (list.type != XA_WINDOW || list.format != 32) return std::nullopt;
    auto* items = reinterpret_cast<const unsigned long*>(list.data.get());
    return std::vector<Window>(items, items + list.count);
  }

  std::vector<Window> Children(Window window) const {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    // The children array is freed by owned when the function returns, after the vector has copied
    // it.
    if (!XQueryTree(Dpy(), window, &root, &parent, &children, &count)) return {};
    XData owned(reinterpret_cast<unsigned char*>(children));
    return std::vector<Window>(children, children + count);   // bottom to top
  }

  // Top-level windows, topmost first where the order is known.
  std::vector<Window> Candidates() const {
    // The stacking list runs bottom to top and is reversed here; _NET_CLIENT_LIST has no stacking
    // order and is kept as it is.
    if (auto stacking = WindowList(Root(), Intern("_NET_CLIENT_LIST_STACKING"))) {
      std::reverse(stacking->begin(), stacking->end());
      return *stacking;
    }
    if (auto clients = WindowList(Root(), Intern("_NET_CLIENT_LIST"))) return *clients;
    std::vector<Window> result;
    std::vector<Window> tops = Children(Root());
    // The root's children come bottom to top and are walked in reverse. An untitled top is taken
    // as a frame: its children go in first, topmost first, and then the frame itself.
    for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
      if (!Title(*top)) {
        // A frame of a window manager without EWMH: the client sits one level down.
        std::vector<Window> inner = Children(*top);
        result.insert(result.end(), inner.rbegin(), inner.rend());
      }
      result.push_back(*top);
    }
    return result;
  }

  std::optional<std::string> Title(Window window) const {
    Atom utf8 = Intern("UTF8_STRING");
    Property name = Read(window, Intern("_NET_WM_NAME"), utf8);
    if (name.type == utf8 && name.format == 8)
      return std::string(reinterpret_cast<const char*>(name.data.get()), name.count);
    return LegacyTitle(window);
  }

  std::optional<std::string> LegacyTitle(Window window) const {
    Property name = Read(window, XA_WM_NAME, AnyPropertyType);
    if (name.format != 8 || name.data == nullptr) return std::nullopt;
    if (name.type == XA_STRING) return Latin1ToUtf8(name.data.get(), name.count);
    if (name.type == Intern("UTF8_STRING"))
      return std::string(reinterpret_cast<const char*>(name.data.get()), name.count);
    // Other encodings, such as COMPOUND_TEXT, are converted to UTF-8, and only the first string is
    // kept.
    XTextProperty text{name.data.get(), name.type, name.format, name.count};
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(Dpy(), &text, &list, &count) != Success || count < 1) return std::nullopt;
    std::string result = list[0];
    XFreeStringList(list);
    return result;
  }

  // Either the instance name or the class name may match; both strings are freed by XData.
  bool HasClass(Window window, const std::string& className) const {
    XClassHint hint{};
    if (!XGetClassHint(Dpy(), window, &hint)) return false;
    XData name(reinterpret_cast<unsigned char*>(hint.res_name));
    XData klass(reinterpret_cast<unsigned char*>(hint.res_class));
    return (hint.res_name != nullptr && className == hint.res_name) ||
           (hint.res_class != nullptr && className == hint.res_class);
  }

  bool Matches(Window window, const std::string& className, const std::string& title) const {
    if (!className.empty() && !HasClass(window, className)) return false;
    if (title.empty()) return true;
    std::optional<std::string> actual = Title(window);
    return actual && *actual == title;
  }

  // IsViewable also needs every ancestor to be mapped, so a window inside an unmapped frame counts
  // as not shown.
  bool IsMapped(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(Dpy(), window, &attributes) && attributes.map_state == IsViewable;
  }

  // Synced also catches a BadWindow from the attribute request, which the error handler only
  // records.
  bool Exists(Window window) {
    connection->ClearErrors();
    XWindowAttributes attributes{};
    return XGetWindowAttributes(Dpy(), window, &attributes) != 0 && connection->Synced();
  }

  // A window manager that follows EWMH points at its check window, which points at itself.
  bool HasWindowManager() const {
    Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
    auto fromRoot = WindowList(Root(), check);
    if (!fromRoot || fromRoot->empty()) return false;
    auto fromSelf = WindowList(fromRoot->front(), check);
    return fromSelf && !fromSelf->empty() && fromSelf->front() == fromRoot->front();
  }

  Window TopLevelOf(Window window) const {
    // The climb stops below the root, so a window inside a frame yields the frame; the depth limit
    // caps the walk at 64 levels.
    for (int depth = 0; depth < 64; ++depth) {
      Window root = None, parent = None, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(Dpy(), window, &root, &parent, &children, &count)) break;
      XData owned(reinterpret_cast<unsigned char*>(children));
      if (parent == root || parent == None) break;
      window = parent;
    }
    return window;
  }

  // The manager receives the request through the root's substructure masks; unused slots of data.l
  // stay zero from the value initialisation.
  void SendToRoot(Window window, Atom message, std::initializer_list<long> data) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    int i = 0;
    for (long value : data) event.xclient.data.l[i++] = value;
    XSendEvent(Dpy(), Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }

  // One lock serialises all public methods, since they share the single connection and the tried
  // flag.
  std::mutex lock;
  bool tried = false;
  std::unique_ptr<CX11Connection> connection;
};

}  // namespace

// No display is opened until the first call that needs one.
std::unique_ptr<IWindowFinder> CreateX11WindowFinder() { return std::make_unique<CX11WindowFinder>(); }
