#include "device/OvxLibrary.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "device/OvxConnection.h"
#include "platform/DeviceEvent.h"

namespace {

// The removal watch of one numbered-device connection, shared by the
// connection and its watcher.
struct RemovalWatch {
  std::shared_ptr<CDeviceEvent> event;
  std::atomic<bool> stop{false};
  std::uint64_t generation = 0;   // the connection whose handles it may close
};

struct Connection {
  std::mutex openMutex;   // one open, close or bind at a time
  std::mutex mutex;       // the fields below
  IDeviceIo* io = nullptr;
  std::shared_ptr<IDeviceHandle> primary;
  std::shared_ptr<IDeviceHandle> secondary;
  int kind = 0;
  std::uint64_t generation = 0;
  std::shared_ptr<RemovalWatch> watch;
  std::thread watcher;
};

// Never destroyed: a watch still running at exit is not joined.
Connection& State() {
  static Connection* connection = new Connection;
  return *connection;
}

std::atomic<int> removalCount{0};

void CloseHandles(Connection& c) {
  std::lock_guard lock(c.mutex);
  c.primary.reset();
  c.secondary.reset();
}

// Closes the handles only while they still belong to the watched connection.
void CloseWatchedHandles(Connection& c, std::uint64_t generation) {
  std::lock_guard lock(c.mutex);
  if (c.generation != generation) return;
  c.primary.reset();
  c.secondary.reset();
}

void WatchRemoval(std::shared_ptr<RemovalWatch> watch) {
  Connection& c = State();
  for (;;) {
    if (watch->stop.exchange(false)) break;
    watch->event->Wait();
    CloseWatchedHandles(c, watch->generation);
    const std::string line = " count " + std::to_string(removalCount -= 2) + "\r\n";
    OvxTrace(line.c_str());
  }
}

bool SendEventValue(IDeviceHandle& handle, std::uint32_t code, std::uint32_t value) {
  std::uint8_t bytes[4];
  OvxPut32(bytes, value);
  std::size_t returned = 0;
  return handle.Control(code, bytes, sizeof bytes, nullptr, 0, returned);
}

// Ends the watch of an earlier numbered-device connection. The driver is told
// to forget the event on the still open primary handle, before the watcher
// closes it. The watcher wakes on the event and sees the stop at once, so
// the join is short.
void EndRemovalWatch(Connection& c) {
  std::shared_ptr<RemovalWatch> watch;
  std::shared_ptr<IDeviceHandle> primary;
  {
    std::lock_guard lock(c.mutex);
    watch = std::move(c.watch);
    primary = c.primary;
  }
  if (!watch) return;
  if (primary) SendEventValue(*primary, kOvxForgetRemovalCode, watch->event->Value());
  primary.reset();
  watch->stop = true;
  watch->event->Set();
  watch.reset();
  if (c.watcher.joinable()) c.watcher.join();
}

// Opens a path twice: primary and secondary. True when the primary opened.
bool OpenPair(Connection& c, IDeviceIo& io, const std::string& path) {
  CloseHandles(c);
  std::shared_ptr<IDeviceHandle> primary = io.Open(path);
  std::shared_ptr<IDeviceHandle> secondary = io.Open(path);
  std::lock_guard lock(c.mutex);
  c.primary = std::move(primary);
  c.secondary = std::move(secondary);
  ++c.generation;
  return c.primary != nullptr;
}

void SetKind(Connection& c, int kind) {
  std::lock_guard lock(c.mutex);
  c.kind = kind;
}

bool OpenInterface(Connection& c, IDeviceIo& io) {
  for (const auto& path : io.ListInterfaces(kOvxInterfaceClass))
    if (OpenPair(c, io, path)) return true;
  return false;
}

bool OpenNumbered(Connection& c, IDeviceIo& io) {
  CloseHandles(c);
  for (char digit = '0'; digit <= '9'; ++digit)
    if (OpenPair(c, io, std::string(kOvxNumberedDevice) + digit)) return true;
  return false;
}

void StartRemovalWatch(Connection& c) {
  auto watch = std::make_shared<RemovalWatch>();
  watch->event = CDeviceEvent::Create();
  std::shared_ptr<IDeviceHandle> primary;
  {
    std::lock_guard lock(c.mutex);
    watch->generation = c.generation;
    c.watch = watch;
    primary = c.primary;
  }
  if (primary) SendEventValue(*primary, kOvxRegisterRemovalCode, watch->event->Value());
  try {
    c.watcher = std::thread(WatchRemoval, std::move(watch));
  } catch (const std::system_error&) {
    // no thread to spare: the connection goes on unwatched
  }
}

IDeviceIo* BoundIo(Connection& c) {
  std::lock_guard lock(c.mutex);
  return c.io;
}

}  // namespace

void OvxBindDeviceIo(IDeviceIo* io) {
  Connection& c = State();
  std::lock_guard open(c.openMutex);
  EndRemovalWatch(c);
  CloseHandles(c);
  std::lock_guard lock(c.mutex);
  c.kind = 0;
  c.io = io;
}

int OvxConnectionKind() {
  Connection& c = State();
  std::lock_guard lock(c.mutex);
  return c.kind;
}

bool OvxPrimaryOpen() { return OvxPrimaryHandle() != nullptr; }
bool OvxSecondaryOpen() { return OvxSecondaryHandle() != nullptr; }

std::shared_ptr<IDeviceHandle> OvxPrimaryHandle() {
  Connection& c = State();
  std::lock_guard lock(c.mutex);
  return c.primary;
}

std::shared_ptr<IDeviceHandle> OvxSecondaryHandle() {
  Connection& c = State();
  std::lock_guard lock(c.mutex);
  return c.secondary;
}

void OvxDisconnect() {
  Connection& c = State();
  {
    std::lock_guard lock(c.mutex);
    if (c.kind == 2) return;   // the watcher owns the handles of a numbered device
  }
  CloseHandles(c);
}

int OvxConnect() {
  Connection& c = State();
  std::lock_guard open(c.openMutex);
  OvxDisconnect();
  // An earlier numbered-device connection ends before any new one is made,
  // so that no watcher outlives the connection it was started for.
  EndRemovalWatch(c);
  IDeviceIo* io = BoundIo(c);
  if (io && OpenInterface(c, *io)) {
    SetKind(c, 1);
    return 1;
  }
  if (io && OpenNumbered(c, *io)) {
    SetKind(c, 2);
    StartRemovalWatch(c);
    return 1;
  }
  CloseHandles(c);
  SetKind(c, 0);
  return 0;
}

bool OvxExchange(const OvxRequest& request, OvxResponse& response) {
  auto primary = OvxPrimaryHandle();
  std::size_t returned = 0;
  return primary &&
         primary->Control(kOvxCommandCode, request.bytes.data(), request.bytes.size(), response.bytes.data(),
                          response.bytes.size(), returned) &&
         returned == kOvxResponseSize && response.Status() != 0;
}

namespace {
std::mutex traceMutex;
std::string traceFile;
}  // namespace

void OvxSetTraceFile(const std::string& hostPath) {
  std::lock_guard lock(traceMutex);
  traceFile = hostPath;
}

std::string OvxTraceFile() {
  std::lock_guard lock(traceMutex);
  return traceFile;
}

void OvxTrace(const char* line) {
  std::lock_guard lock(traceMutex);
  if (traceFile.empty()) return;
  if (std::FILE* f = std::fopen(traceFile.c_str(), "ab")) {
    std::fputs(line, f);
    std::fclose(f);
  }
}
