/*
 * Maps system paths onto host paths and carries out file operations on what they map to.
 * CHostFileSystem::HostPath handles a path with a drive letter by asking IVolumes for that drive's
 * host folder and appending the path's normalized parts. A path without a letter gets its
 * backslashes swapped, and a program name directly in the install folder loses its ".exe". An
 * empty mapping makes each IFileSystem operation here return false. ReplaceFile writes a hidden
 * temporary file, compares its CRC-32 as re-read from the medium, then renames it over the target.
 * Hidden state uses the FAT attribute where the file system has one, and a ".hidden" name list in
 * the folder otherwise.
 */
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <zlib.h>

#include "platform/FileSystem.h"

#include <cctype>
#include "platform/UniqueFd.h"
#include "platform/Volumes.h"

namespace {

// Buffer size for each read in the copy and CRC passes: 256 * 1024 = 262144 bytes, allocated once
// per ReadBlocks call.
constexpr std::size_t kCopyBlock = 256 * 1024;

// Both separators are accepted, so "a\b" and "a/b" split into the same parts.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a path below a drive root, with "." dropped and ".." resolved
// without ever climbing above the root.
std::vector<std::string> PartsBelowRoot(const std::string& rest) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    // A ".." at the root pops nothing, so "C:\..\..\x" gives just {"x"}.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  // Each separator ends a part; repeated separators make empty parts, which flush drops.
  for (char c : rest) IsSeparator(c) ? flush() : part.push_back(c);
  // Flushes the last part, which has no separator after it.
  flush();
  return parts;
}

// A ".." part: the path could leave the folder it was built on.
bool Climbs(const std::string& hostPath) {
  // Runs until start passes the end, so the part after the last '/' is checked too.
  for (std::size_t start = 0; start <= hostPath.size();) {
    // Capping npos at size makes the final part end at the string's end.
    const auto end = std::min(hostPath.find('/', start), hostPath.size());
    const std::string part = hostPath.substr(start, end - start);
    if (part == "..") return true;
    start = end + 1;
  }
  return false;
}

// Trailing slashes are stripped except for a lone "/", so "/media/usb/" with {"a","b"} gives
// "/media/usb/a/b" and "/" with {"a"} gives "/a".
std::string JoinBelow(std::string folder, const std::vector<std::string>& parts) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (const std::string& part : parts) {
    // Skips the extra slash when folder is "/", so no "//" appears.
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += part;
  }
  return folder;
}

class CHostFileSystem : public IFileSystem {
 public:
  // Holds volumes by reference, so the IVolumes object must outlive this file system.
  CHostFileSystem(IVolumes& volumes, std::string installFolder)
      : volumes_(volumes), installFolder_(std::move(installFolder)) {}

  std::string HostPath(const std::string& systemPath) override {
    const char letter = DriveLetterOf(systemPath);
    if (letter == 0) {   // a host folder with the system's parts appended
      std::string host = systemPath;
      std::replace(host.begin(), host.end(), '\\', '/');
      // Any ".." part makes the mapping empty, so a letterless path is taken only as written.
      if (Climbs(host)) return {};
      const auto slash = host.find_last_of('/');
      // Applies only to files directly in the install folder. With installFolder_ "/opt/app",
      // "\opt\app\Tool.EXE" becomes "/opt/app/Tool".
      if (!installFolder_.empty() && slash != std::string::npos && host.substr(0, slash) == installFolder_)
        return installFolder_ + "/" + HostProgramName(host.substr(slash + 1));
      return host;
    }
    // An empty folder means the letter has no mapped volume.
    const std::string folder = volumes_.HostFolder(letter);
    if (folder.empty()) return {};
    // substr(2) skips the two-character drive prefix. With folder "/mnt/c", "C:\Docs\.\a.txt"
    // becomes "/mnt/c/Docs/a.txt".
    return JoinBelow(folder, PartsBelowRoot(systemPath.substr(2)));
  }

 private:
  IVolumes& volumes_;
  // When empty, the ".exe" rewrite in HostPath never runs.
  std::string installFolder_;
};

}  // namespace

// ---- host file operations

namespace {

// "/x/y" gives "/x", "/a" gives "/" and "a" gives ".".
std::string FolderOf(const std::string& hostPath) {
  const auto slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// With no slash, npos + 1 wraps to 0, so the whole string is the name.
std::string NameOf(const std::string& hostPath) { return hostPath.substr(hostPath.find_last_of('/') + 1); }

// An fsync on the folder makes a rename inside it reach the medium; this returns false when the
// open or the fsync fails.
bool SyncFolder(const std::string& folder) {
  CUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.Get() >= 0 && ::fsync(fd.Get()) == 0;
}

// Reads `fd` to its end in blocks, handing each to `onBlock` (false stops it); false on a read error.
template <class OnBlock>
bool ReadBlocks(int fd, OnBlock onBlock) {
  std::vector<unsigned char> buffer(kCopyBlock);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    // A read interrupted by a signal is retried; a short read just hands over fewer bytes.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || !onBlock(buffer.data(), static_cast<std::size_t>(got))) return false;
  }
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as a failure, so the loop cannot spin forever.
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Copies to the end of `from`; `crc` is the CRC-32 of the bytes copied.
bool CopyBytes(int from, int to, uLong& crc) {
  // Seeded with zlib's initial value; crc holds the running value even when the copy stops
  // partway.
  crc = crc32(0L, Z_NULL, 0);
  return ReadBlocks(from, [&](const unsigned char* block, std::size_t n) {
    crc = crc32(crc, block, static_cast<uInt>(n));
    // Returning WriteAll's result stops ReadBlocks at the first failed write.
    return WriteAll(to, block, n);
  });
}

// The CRC-32 of what the medium holds: the file's cached pages are dropped
// first, so a write that the device did not keep shows up here.
std::optional<uLong> CrcFromMedium(int fd) {
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  // The copy left the offset at the end, so the file is rewound; a failed seek or read gives
  // nullopt.
  if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
  uLong crc = crc32(0L, Z_NULL, 0);
  const bool read = ReadBlocks(fd, [&](const unsigned char* block, std::size_t n) {
    crc = crc32(crc, block, static_cast<uInt>(n));
    return true;
  });
  return read ? std::optional<uLong>(crc) : std::nullopt;
}

// ".hidden" lists one name a line.
std::string HiddenList(const std::string& hostPath) { return FolderOf(hostPath) + "/.hidden"; }

// A missing list gives a failed stream whose first getline fails, so the answer is false.
bool ListedHidden(const std::string& hostPath) {
  std::ifstream list(HiddenList(hostPath));
  const std::string name = NameOf(hostPath);
  // Matches the whole line exactly, case included.
  for (std::string line; std::getline(list, line);)
    if (line == name) return true;
  return false;
}

// The FAT attribute byte: 1 done, 0 failed, -1 the file system has none.
int FatHidden(const std::string& hostPath, bool set, bool& hidden) {
  CUniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  // A file that cannot be opened counts as a failure (0), not as a file system without attributes.
  if (fd.Get() < 0) return 0;
  __u32 attributes = 0;
  // EIO or EACCES count as a real failure; any other ioctl error means the file system has no FAT
  // attributes.
  if (::ioctl(fd.Get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) return errno == EIO || errno == EACCES ? 0 : -1;
  hidden = (attributes & ATTR_HIDDEN) != 0;
  // When only reading, or when the file is already hidden, nothing is written.
  if (!set || hidden) return 1;
  attributes |= ATTR_HIDDEN;
  // ORs into the bits just read, so the file's other attribute bits are kept.
  if (::ioctl(fd.Get(), FAT_IOCTL_SET_ATTRIBUTES, &attributes) != 0) return 0;
  hidden = true;
  return 1;
}

}  // namespace

// "/a/b.txt" gives "/a/.b.txt.part": a dotted name in the same folder, so rename stays within one
// file system.
std::string TemporaryPathFor(const std::string& hostPath) {
  return FolderOf(hostPath) + "/." + NameOf(hostPath) + ".part";
}

bool CopyFileVerified(const std::string& hostFrom, const std::string& hostTo) {
  CUniqueFd from(::open(hostFrom.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat source {};
  if (from.Get() < 0 || ::fstat(from.Get(), &source) != 0) return false;
  const std::string temporary = TemporaryPathFor(hostTo);
  // O_TRUNC restarts any temporary file left from an earlier attempt; the mode keeps only the
  // permission bits.
  CUniqueFd to(::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, source.st_mode & 0777));
  if (to.Get() < 0) return false;
  ::fchmod(to.Get(), source.st_mode & 0777);   // past the umask; FAT may keep its own idea of modes
  uLong sent = 0;
  // Order matters: fsync pushes the data to the device before the CRC re-read, and the file is
  // closed before the rename. Short-circuiting skips every later step once one fails.
  const bool written = CopyBytes(from.Get(), to.Get(), sent) && ::fsync(to.Get()) == 0 &&
                       CrcFromMedium(to.Get()) == sent && to.Close();
  // rename() replaces the old file in one step: it stands until the new one is whole.
  if (!written || ::rename(temporary.c_str(), hostTo.c_str()) != 0) {
    const int error = errno;   // the caller tells a full disk from other failures
    ::unlink(temporary.c_str());
    // Restores the failing call's errno, which unlink may have overwritten.
    errno = error;
    return false;
  }
  // Makes the rename itself durable.
  SyncFolder(FolderOf(hostTo));
  return true;
}

bool SetHostHidden(const std::string& hostPath) {
  bool hidden = false;
  const int fat = FatHidden(hostPath, true, hidden);
  // When the file system has FAT attributes (fat is 0 or 1), they alone decide; the list is used
  // only when fat is -1.
  if (fat >= 0) return fat == 1;
  // Avoids adding a second line for the same name.
  if (ListedHidden(hostPath)) return true;
  // Append mode creates the list when it is missing.
  std::ofstream list(HiddenList(hostPath), std::ios::app);
  list << NameOf(hostPath) << '\n';
  list.flush();
  // The stream state after the flush tells whether the open and the write both succeeded.
  return static_cast<bool>(list);
}

bool IsHostHidden(const std::string& hostPath) {
  bool hidden = false;
  const int fat = FatHidden(hostPath, false, hidden);
  // A failed attribute read counts as not hidden.
  if (fat >= 0) return fat == 1 && hidden;
  return ListedHidden(hostPath);
}

std::string HostProgramName(const std::string& systemName) {
  constexpr std::string_view kExe = ".exe";
  // Names no longer than ".exe", ".exe" itself included, are returned unchanged.
  if (systemName.size() <= kExe.size()) return systemName;
  const std::string_view tail = std::string_view(systemName).substr(systemName.size() - kExe.size());
  for (std::size_t i = 0; i < kExe.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kExe[i]) return systemName;
  return systemName.substr(0, systemName.size() - kExe.size());
}

// ---- the port's operations on system paths

bool IFileSystem::Exists(const std::string& systemPath) {
  const std::string host = HostPath(systemPath);
  struct stat info {};
  // stat follows symlinks, so a dangling link counts as absent.
  return !host.empty() && ::stat(host.c_str(), &info) == 0;
}

bool IFileSystem::CreateFolder(const std::string& systemPath) {
  const std::string host = HostPath(systemPath);
  // Creates only the last level, and fails when the folder already exists.
  return !host.empty() && ::mkdir(host.c_str(), 0755) == 0;
}

bool IFileSystem::DeleteFile(const std::string& systemPath) {
  const std::string host = HostPath(systemPath);
  struct stat info {};
  // lstat means a symlink is removed itself rather than its target; folders are refused.
  if (host.empty() || ::lstat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return ::unlink(host.c_str()) == 0;
}

bool IFileSystem::ReplaceFile(const std::string& from, const std::string& to) {
  const std::string hostFrom = HostPath(from);
  const std::string hostTo = HostPath(to);
  // Both paths must map before any copy starts.
  return !hostFrom.empty() && !hostTo.empty() && CopyFileVerified(hostFrom, hostTo);
}

bool IFileSystem::SetHidden(const std::string& systemPath) {
  const std::string host = HostPath(systemPath);
  return !host.empty() && SetHostHidden(host);
}

bool IFileSystem::IsHidden(const std::string& systemPath) {
  const std::string host = HostPath(systemPath);
  return !host.empty() && IsHostHidden(host);
}

std::string OwnInstallFolder() {
  std::error_code ec;
  // The /proc/self/exe link names the running executable; its parent folder is returned, or an
  // empty string on error, which turns off the ".exe" rewrite.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

std::unique_ptr<IFileSystem> CreateHostFileSystem(IVolumes& volumes, std::string installFolder) {
  // volumes must outlive the returned file system.
  return std::make_unique<CHostFileSystem>(volumes, std::move(installFolder));
}
