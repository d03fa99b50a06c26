#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "linux/LinuxBackends.h"
#include "platform/HostFolders.h"
#include "platform/UniqueFd.h"

namespace {

// Byte 0: every open handle holds a shared lock on it. Byte 1: a brief
// exclusive lock that makes "test, then take" atomic between processes.
constexpr off_t kHolderByte = 0;
constexpr off_t kGateByte = 1;
constexpr std::size_t kMaxEscapedName = 180;   // well below NAME_MAX

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ULL;
  return hash;
}

bool IsSafeByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// One file name per mutex name: unsafe bytes become "%XX" and the suffix keeps
// "." and ".." from ever being the whole name. Very long names are cut and
// made unique again by a hash of the whole name.
std::string LockFileName(const std::string& name) {
  std::string escaped;
  for (unsigned char c : name) {
    if (IsSafeByte(c)) {
      escaped += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      escaped += hex;
    }
  }
  if (escaped.size() > kMaxEscapedName) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    escaped = escaped.substr(0, kMaxEscapedName) + "~" + hash;
  }
  return escaped + ".lock";
}

// Open-file-description locks belong to this descriptor alone, so two handles
// in one process see each other, and the kernel drops them when the process dies.
bool Lock(int fd, short type, off_t byte, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  int result;
  do {
    result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result == -1 && errno == EINTR && wait);
  return result == 0;
}

// The lock folder, made 0700 when missing. Whoever else controls it controls
// the locks, so a symlink, another user's folder or one others may write to is refused.
CUniqueFd OpenPrivateFolder(const std::string& path) {
  if (path.empty()) return CUniqueFd(-1);
  MakeFolders(std::filesystem::path(path).parent_path().string());
  mkdir(path.c_str(), 0700);   // one that exists already is judged below
  CUniqueFd folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (folder.Get() >= 0 && fstat(folder.Get(), &status) == 0 && status.st_uid == geteuid() &&
      (status.st_mode & (S_IWGRP | S_IWOTH)) == 0)
    return folder;
  return CUniqueFd(-1);
}

class CLockFileMutex : public INamedMutex {
 public:
  CLockFileMutex(CUniqueFd file, bool alreadyExisted, bool initialOwner)
      : file(std::move(file)), alreadyExisted(alreadyExisted), initialOwner(initialOwner) {}
  bool AlreadyExisted() const override { return alreadyExisted; }

 private:
  CUniqueFd file;   // closing it releases the holder lock
  bool alreadyExisted;
  bool initialOwner;      // kept for the record; ownership is never waited on
};

class CLockFileMutexes : public INamedMutexes {
 public:
  CLockFileMutexes(std::string lockFolder, std::string fallbackFolder)
      : lockFolder(std::move(lockFolder)), fallbackFolder(std::move(fallbackFolder)) {}

  std::unique_ptr<INamedMutex> Create(const std::string& name, bool initialOwner) override {
    const CUniqueFd folder = OpenLockFolder();
    if (folder.Get() < 0) return nullptr;
    CUniqueFd file(
        openat(folder.Get(), LockFileName(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.Get() < 0) return nullptr;
    return TakeHolderLock(std::move(file), initialOwner);
  }

 private:
  CUniqueFd OpenLockFolder() {
    CUniqueFd folder = OpenPrivateFolder(lockFolder);
    if (folder.Get() >= 0 || fallbackFolder.empty()) return folder;
    if (!toldFallback.exchange(true))
      std::fprintf(stderr, "corvan: %s is not a private folder of this user; lock files go to %s\n",
                   lockFolder.c_str(), fallbackFolder.c_str());
    return OpenPrivateFolder(fallbackFolder);
  }

  static std::unique_ptr<INamedMutex> TakeHolderLock(CUniqueFd file, bool initialOwner) {
    int fd = file.Get();
    if (!Lock(fd, F_WRLCK, kGateByte, true)) return nullptr;
    // An exclusive lock is refused exactly when another handle holds a shared one.
    bool existed = !Lock(fd, F_WRLCK, kHolderByte, false);
    bool held = Lock(fd, F_RDLCK, kHolderByte, false);   // downgrades our own test lock
    Lock(fd, F_UNLCK, kGateByte, false);
    if (!held) return nullptr;
    return std::make_unique<CLockFileMutex>(std::move(file), existed, initialOwner);
  }

  std::string lockFolder;
  std::string fallbackFolder;
  std::atomic<bool> toldFallback{false};
};

}  // namespace

std::unique_ptr<INamedMutexes> CreateLockFileMutexes(const std::string& lockFolder,
                                                     const std::string& fallbackFolder) {
  return std::make_unique<CLockFileMutexes>(lockFolder, fallbackFolder);
}
