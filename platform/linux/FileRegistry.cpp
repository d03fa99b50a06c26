/*
 * Stores each registry root as one text file in a folder, serialized by CRegistryStore, next to a
 * separate lock file. Every call loads the whole root under flock: a shared lock for reading, an
 * exclusive one for writing. A write serializes the changed store to a temporary file, fsyncs it,
 * renames it over the data file and syncs the folder. A data file that fails to parse is renamed
 * aside under a timestamped name, reported once on stderr, and the root then loads as missing.
 * Nothing is cached between calls, so changes by other processes show on the next call.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "common/RegistryStore.h"
#include "linux/LinuxBackends.h"
#include "platform/HostFolders.h"
#include "platform/UniqueFd.h"

namespace {

// flock on the root's lock file. The data file itself is replaced by rename,
// so a lock on it would guard a file nobody reads any more.
class CRootLock {
 public:
  // The lock file is created with mode 0600 when absent. If the open fails, held_ stays false;
  // flock is retried while a signal interrupts it.
  CRootLock(const std::string& lockFile, bool exclusive)
      : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (!fd_) return;
    int rc;
    do {
      rc = ::flock(fd_.Get(), exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    held_ = rc == 0;
  }
  bool Held() const { return held_; }

 private:
  CUniqueFd fd_;   // closing it releases the lock
  bool held_ = false;
};

// A temporary file that is removed unless it was renamed into place.
class CTempFile {
 public:
  // path_ is declared first, so mkostemp fills in its name before fd_ is made.
  explicit CTempFile(const std::string& pattern)
      : path_(pattern), fd_(::mkostemp(path_.data(), O_CLOEXEC)) {}
  ~CTempFile() {
    // Removes the file only if mkostemp made it and it was never renamed or already unlinked.
    if (!committed_ && fd_) ::unlink(path_.c_str());
  }
  CTempFile(const CTempFile&) = delete;
  CTempFile& operator=(const CTempFile&) = delete;

  bool WriteSyncAndRename(const std::string& bytes, const std::string& target) {
    // The data is written and fsynced before the rename, so the target is replaced only by a
    // complete, durable file.
    if (!fd_ || !WriteAll(bytes) || ::fsync(fd_.Get()) != 0) return false;
    // A failed close counts like a failed write, and the temporary file is removed right away.
    if (!fd_.Close() || ::rename(path_.c_str(), target.c_str()) != 0) {
      ::unlink(path_.c_str());
      // Marked committed so the destructor does not unlink a name that is gone.
      committed_ = true;   // nothing left to remove
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_.Get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes counts as failure, so the loop cannot spin forever.
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::string path_;
  CUniqueFd fd_;
  bool committed_ = false;
};

enum class ReadStatus { Missing, Read, Failed };

ReadStatus ReadWholeFile(const std::string& path, std::string& out) {
  CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Only ENOENT counts as missing. Any other error, such as EACCES, is Failed, so a file that
  // exists but cannot be read is never treated as absent and overwritten.
  if (!fd) return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
  out.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadStatus::Failed;
    if (n == 0) return ReadStatus::Read;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

void SyncFolder(const std::string& folder) {
  CUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // An fsync on the folder makes the rename itself durable; a failure here is ignored.
  if (fd) ::fsync(fd.Get());
}

// Moves without ever replacing an existing file.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  // Fails with EEXIST when the target exists, which is what SetAside uses to try the next name.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // Filesystems without RENAME_NOREPLACE: link() refuses to replace too.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buf[32];
  // UTC to the second, so two set-asides in the same second share a base name; SetAside's suffix
  // tells them apart.
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

void ReportSetAsideOnce(const std::string& file, const std::string& newName) {
  static std::mutex lock;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> guard(lock);
  // Only the first report for a given path in this process is printed; the mutex allows calls from
  // any thread.
  if (!reported.insert(file).second) return;
  std::fprintf(stderr, "corvan: registry file %s cannot be read; moved to %s\n", file.c_str(),
               newName.c_str());
}

// Tries the base name, then base-1 up to base-9999. Any error other than EEXIST stops the attempts
// and leaves the file where it is.
void SetAside(const std::string& file) {
  const std::string base = file + ".corrupt-" + Timestamp();
  for (int n = 0; n < 10000; ++n) {
    const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
    if (MoveNoReplace(file, name)) {
      ReportSetAsideOnce(file, name);
      return;
    }
    if (errno != EEXIST) return;
  }
}

class CFileRegistry : public IRegistry {
 public:
  explicit CFileRegistry(std::string folder) : folder_(std::move(folder)) {
    // MakeFolders prepares the folder before the first hive write.
    MakeFolders(folder_);
    // A fresh profile: write the user hive so its seeded value persists.
    Write(RegRoot::HKCU, [](CRegistryStore&) { return true; }, /*onlyWhenMissing=*/true);
  }

  bool CreateKey(RegRoot root, const std::string& path) override {
    return Write(root, [&](CRegistryStore& s) { return s.CreateKey(path); });
  }
  bool KeyExists(RegRoot root, const std::string& path) const override {
    return Read(root, [&](const CRegistryStore& s) { return s.KeyExists(path); });
  }
  std::vector<std::string> EnumKeys(RegRoot root, const std::string& path) const override {
    return Read(root, [&](const CRegistryStore& s) { return s.EnumKeys(path); });
  }
  std::vector<std::string> EnumValues(RegRoot root, const std::string& path) const override {
    return Read(root, [&](const CRegistryStore& s) { return s.EnumValues(path); });
  }
  std::optional<RegValue> GetValue(RegRoot root, const std::string& path,
                                   const std::string& name) const override {
    return Read(root, [&](const CRegistryStore& s) { return s.GetValue(path, name); });
  }
  bool SetValue(RegRoot root, const std::string& path, const std::string& name,
                const RegValue& value) override {
    return Write(root, [&](CRegistryStore& s) { return s.SetValue(path, name, value); });
  }
  bool DeleteValue(RegRoot root, const std::string& path, const std::string& name) override {
    return Write(root, [&](CRegistryStore& s) { return s.DeleteValue(path, name); });
  }
  bool DeleteTree(RegRoot root, const std::string& path) override {
    return Write(root, [&](CRegistryStore& s) { return s.DeleteTree(path); });
  }
  std::optional<KeyAccess> GetAccess(RegRoot root, const std::string& path) const override {
    return Read(root, [&](const CRegistryStore& s) { return s.GetAccess(path); });
  }
  bool SetAccess(RegRoot root, const std::string& path, KeyAccess access) override {
    return Write(root, [&](CRegistryStore& s) { return s.SetAccess(path, access); });
  }

 private:
  std::string DataFile(RegRoot root) const { return folder_ + "/" + RegRootName(root) + ".reg"; }
  std::string LockFile(RegRoot root) const { return folder_ + "/" + RegRootName(root) + ".lock"; }

  enum class LoadStatus { Missing, Loaded, Corrupt, Failed };

  LoadStatus Load(RegRoot root, CRegistryStore& store) const {
    std::string text;
    switch (ReadWholeFile(DataFile(root), text)) {
      case ReadStatus::Failed: return LoadStatus::Failed;
      case ReadStatus::Missing:
        store = CRegistryStore();
        // Only a missing HKCU file starts with seeded shell folders; other roots start empty.
        // Missing is not an error.
        if (root == RegRoot::HKCU) SeedUserShellFolders(store);
        return LoadStatus::Missing;
      case ReadStatus::Read: break;
    }
    auto parsed = CRegistryStore::Parse(text);
    if (!parsed.store) return LoadStatus::Corrupt;
    store = std::move(*parsed.store);
    return LoadStatus::Loaded;
  }

  // Loads under the exclusive lock, setting a corrupt file aside first.
  LoadStatus LoadForWrite(RegRoot root, CRegistryStore& store) const {
    LoadStatus status = Load(root, store);
    if (status == LoadStatus::Corrupt) {
      SetAside(DataFile(root));
      status = Load(root, store);
    }
    return status;
  }

  template <class F>
  auto Read(RegRoot root, F query) const -> decltype(query(std::declval<const CRegistryStore&>())) {
    CRegistryStore store;
    LoadStatus status;
    {
      CRootLock lock(LockFile(root), false);
      if (!lock.Held()) return {};
      // The shared lock is released at the end of this block, before the exclusive one is taken.
      // The file may change in between, which is why LoadForWrite loads it again.
      status = Load(root, store);
    }
    if (status == LoadStatus::Corrupt) {
      // Setting the file aside changes it, which needs the exclusive lock.
      CRootLock lock(LockFile(root), true);
      if (!lock.Held()) return {};
      status = LoadForWrite(root, store);
    }
    if (status == LoadStatus::Failed || status == LoadStatus::Corrupt) return {};
    return query(std::as_const(store));
  }

  template <class F>
  bool Write(RegRoot root, F change, bool onlyWhenMissing = false) {
    CRootLock lock(LockFile(root), true);
    if (!lock.Held()) return false;
    CRegistryStore store;
    const LoadStatus status = LoadForWrite(root, store);
    if (status == LoadStatus::Failed || status == LoadStatus::Corrupt) return false;
    // With an existing file this reports success and writes nothing; the constructor uses this to
    // write HKCU only once.
    if (onlyWhenMissing && status != LoadStatus::Missing) return true;
    // When the change reports false, nothing is written and the file stays as it was.
    if (!change(store)) return false;
    // The temporary file sits next to the target, so the rename stays within one filesystem.
    CTempFile temp(DataFile(root) + ".tmp-XXXXXX");
    if (!temp.WriteSyncAndRename(store.Serialize(), DataFile(root))) return false;
    SyncFolder(folder_);
    return true;
  }

  std::string folder_;
};

}  // namespace

std::unique_ptr<IRegistry> CreateFileRegistry(const std::string& folder) {
  return std::make_unique<CFileRegistry>(folder);
}
