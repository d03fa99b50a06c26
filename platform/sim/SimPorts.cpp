/*
 * Host ports seen through the world file: each wrapper answers from the world's data first and
 * passes the rest to a real backend when one is given. Mutex names held by world processes report
 * as already existing, world windows get tagged ids whose actions are recorded instead of done,
 * and shell calls are recorded and printed without running anything.
 */
#include <cstdio>
#include <set>

#include "linux/LinuxBackends.h"
#include "platform/HostFolders.h"
#include "sim/SimBackends.h"

namespace {

// ---- Named mutexes: the world's processes hold theirs for good.

class CHeldByWorld : public INamedMutex {
 public:
  // Always reports an existing mutex, so the caller sees the name as held elsewhere.
  bool AlreadyExisted() const override { return true; }
};

class CSimMutexes : public INamedMutexes {
 public:
  CSimMutexes(const SimWorld& world, std::unique_ptr<INamedMutexes> real) : real(std::move(real)) {
    for (const SimProcess& process : world.processes)
      heldByWorld.insert(process.mutexes.begin(), process.mutexes.end());
  }

  // World names win over the real backend; with no backend the result is null.
  std::unique_ptr<INamedMutex> Create(const std::string& name, bool initialOwner) override {
    if (heldByWorld.count(name) != 0) return std::make_unique<CHeldByWorld>();
    return real ? real->Create(name, initialOwner) : nullptr;
  }

 private:
  std::set<std::string> heldByWorld;   // names are case-sensitive, as kernel object names are
  std::unique_ptr<INamedMutexes> real;
};

// ---- Windows: the world's windows come first and carry a tag bit no X id has.

constexpr WindowId kSimWindowTag = WindowId{1} << 63;

class CSimWindowFinder : public IWindowFinder {
 public:
  CSimWindowFinder(const SimWorld& world, std::unique_ptr<IWindowFinder> real)
      : windows(world.windows), real(std::move(real)) {}

  // An empty class name or title matches anything, and the first world window in list order wins;
  // the third window gets kSimWindowTag | 3.
  WindowId Find(const std::string& className, const std::string& title) override {
    for (std::size_t i = 0; i < windows.size(); ++i) {
      const SimWindow& window = windows[i];
      if ((className.empty() || className == window.className) && (title.empty() || title == window.title))
        return kSimWindowTag | (i + 1);
    }
    return real ? real->Find(className, title) : 0;
  }

  bool BringToTop(WindowId id) override {
    // Untagged ids go to the real backend, and give false without one.
    if ((id & kSimWindowTag) == 0) return real && real->BringToTop(id);
    return Record("bring to top", id);
  }

  bool PostClose(WindowId id) override {
    if ((id & kSimWindowTag) == 0) return real && real->PostClose(id);
    return Record("close", id);
  }

 private:
  // Reverses Find's encoding: a tagged 0 wraps to the largest index and is refused, as is any
  // index past the list. Each accepted call records "action: title" under the lock.
  bool Record(const char* action, WindowId id) {
    WindowId index = (id & ~kSimWindowTag) - 1;
    if (index >= windows.size()) return false;
    std::lock_guard guard(lock);
    actions.push_back(std::string(action) + ": " + windows[index].title);
    return true;
  }

  std::vector<SimWindow> windows;
  std::unique_ptr<IWindowFinder> real;
  std::mutex lock;
  std::vector<std::string> actions;   // what was done to the world's windows
};

// ---- Version record, program files, folders.

class CSimOsVersion : public IOsVersion {
 public:
  explicit CSimOsVersion(const SimWorld& world) : os(world.os) {}
  // There is no real fallback: a world without an OS record yields nothing.
  std::optional<OsVersionInfo> Query() override { return os; }

 private:
  std::optional<OsVersionInfo> os;
};

class CSimFileVersion : public IFileVersion {
 public:
  CSimFileVersion(const SimWorld& world, std::unique_ptr<IFileVersion> real)
      : versions(world.fileVersions), real(std::move(real)) {}

  // Exact string match on the path, with no normalisation; misses go to the real backend.
  std::optional<FileVersion> Read(const std::string& path) override {
    if (auto found = versions.find(path); found != versions.end()) return found->second;
    return real ? real->Read(path) : std::nullopt;
  }

  std::string OwnProgramPath() override { return real ? real->OwnProgramPath() : std::string(); }

 private:
  std::map<std::string, FileVersion> versions;
  std::unique_ptr<IFileVersion> real;
};

class CSimSystemFolders : public ISystemFolders {
 public:
  // The fallback folders come from the Linux backend, rooted in a folder under DataHome().
  explicit CSimSystemFolders(const SimWorld& world)
      : windowsFolder(world.windowsFolder),
        systemFolder(world.systemFolder),
        defaults(CreateLinuxSystemFolders(DataHome() + "/Corvan")) {}

  std::string WindowsFolder() override { return Chosen(windowsFolder, &ISystemFolders::WindowsFolder); }
  std::string SystemFolder() override { return Chosen(systemFolder, &ISystemFolders::SystemFolder); }

 private:
  // A world path is created on every call before it is returned; an empty one defers to the same
  // member of the defaults.
  std::string Chosen(const std::string& fromWorld, std::string (ISystemFolders::*fallback)()) {
    if (fromWorld.empty()) return (defaults.get()->*fallback)();
    MakeFolders(fromWorld);
    return fromWorld;
  }

  std::string windowsFolder;
  std::string systemFolder;
  std::unique_ptr<ISystemFolders> defaults;
};

// Flushes after each line so it is not held in the stdout buffer.
void PrintLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

std::unique_ptr<INamedMutexes> CreateSimMutexes(const SimWorld& world, std::unique_ptr<INamedMutexes> real) {
  return std::make_unique<CSimMutexes>(world, std::move(real));
}

std::unique_ptr<IWindowFinder> CreateSimWindowFinder(const SimWorld& world,
                                                     std::unique_ptr<IWindowFinder> real) {
  return std::make_unique<CSimWindowFinder>(world, std::move(real));
}

std::unique_ptr<IOsVersion> CreateSimOsVersion(const SimWorld& world) {
  return std::make_unique<CSimOsVersion>(world);
}

std::unique_ptr<IFileVersion> CreateSimFileVersion(const SimWorld& world, std::unique_ptr<IFileVersion> real) {
  return std::make_unique<CSimFileVersion>(world, std::move(real));
}

std::unique_ptr<ISystemFolders> CreateSimSystemFolders(const SimWorld& world) {
  return std::make_unique<CSimSystemFolders>(world);
}

// Printing under the lock keeps stdout in the same order as the record; the call never fails.
bool CSimShell::Open(const std::string& fileOrAddress) {
  std::lock_guard guard(lock_);
  opened_.push_back(fileOrAddress);
  PrintLine("shell open: " + fileOrAddress);
  return true;
}

bool CSimShell::Start(const std::string& program, const std::vector<std::string>& args) {
  (void)args;   // the world only cares which program ran
  std::lock_guard guard(lock_);
  started_.push_back(program);
  PrintLine("shell start: " + program);
  return true;
}

// Returns a copy taken under the lock, so callers may read it while other threads add entries.
std::vector<std::string> CSimShell::Opened() const {
  std::lock_guard guard(lock_);
  return opened_;
}

std::vector<std::string> CSimShell::Started() const {
  std::lock_guard guard(lock_);
  return started_;
}
