#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "linux/LinuxBackends.h"
#include "platform/HostFolders.h"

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

class CFileDescriptor {
 public:
  explicit CFileDescriptor(int fd) : fd(fd) {}
  ~CFileDescriptor() {
    if (fd >= 0) close(fd);
  }
  CFileDescriptor(CFileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  CFileDescriptor(const CFileDescriptor&) = delete;
  CFileDescriptor& operator=(const CFileDescriptor&) = delete;
  int Get() const { return fd; }

 private:
  int fd;
};

class CLockFileMutex : public INamedMutex {
 public:
  CLockFileMutex(CFileDescriptor file, bool alreadyExisted, bool initialOwner)
      : file(std::move(file)), alreadyExisted(alreadyExisted), initialOwner(initialOwner) {}
  bool AlreadyExisted() const override { return alreadyExisted; }

 private:
  CFileDescriptor file;   // closing it releases the holder lock
  bool alreadyExisted;
  bool initialOwner;      // kept for the record; ownership is never waited on
};

class CLockFileMutexes : public INamedMutexes {
 public:
  explicit CLockFileMutexes(std::string lockFolder) : lockFolder(std::move(lockFolder)) {}

  std::unique_ptr<INamedMutex> Create(const std::string& name, bool initialOwner) override {
    if (!MakeFolders(lockFolder)) return nullptr;
    std::string path = lockFolder + "/" + LockFileName(name);
    CFileDescriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.Get() < 0) return nullptr;
    return TakeHolderLock(std::move(file), initialOwner);
  }

 private:
  static std::unique_ptr<INamedMutex> TakeHolderLock(CFileDescriptor file, bool initialOwner) {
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
};

}  // namespace

std::unique_ptr<INamedMutexes> CreateLockFileMutexes(const std::string& lockFolder) {
  return std::make_unique<CLockFileMutexes>(lockFolder);
}
