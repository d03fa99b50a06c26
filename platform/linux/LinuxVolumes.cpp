/*
 * Lists the mounted removable volumes as drive letters and opens their whole-disk nodes for SCSI
 * pass-through. Every query calls Refresh, which rereads mountinfo and sysfs and asks a shared
 * letter table, guarded by a mutex, for the letters. OpenVolume hands back a real SG_IO handle
 * when the node opens. When the open is refused for lack of permission, it hands back a handle
 * that answers only a standard INQUIRY, from the identity sysfs holds. Paths and the open and
 * SG_IO calls come in through LinuxVolumeSources, so the whole path can run against a canned tree.
 */
#include "linux/LinuxVolumes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "linux/DriveLetterTable.h"
#include "linux/MountTable.h"
#include "linux/SysfsBlock.h"
#include "platform/DeviceAccess.h"
#include "platform/UniqueFd.h"

namespace {

class CLinuxVolumeHandle : public IVolumeHandle {
 public:
  // The descriptor is held in fd_ for the handle's lifetime, and every pass-through goes to it
  // through the injected SG_IO call.
  CLinuxVolumeHandle(int fd, SgIoCall sgIo) : fd_(fd), sgIo_(std::move(sgIo)) {}
  bool ScsiPassThrough(std::uint8_t* block, std::size_t size, int& lastError) override {
    return SendPassThrough(fd_.Get(), block, size, sgIo_, lastError);
  }

 private:
  CUniqueFd fd_;
  SgIoCall sgIo_;
};

// Where the disk node may not be opened (it belongs to root and "disk"), the
// INQUIRY is answered with the identity the kernel read from the device; any
// other command is refused as the open was.
class CSysfsInquiryHandle : public IVolumeHandle {
 public:
  CSysfsInquiryHandle(std::vector<std::uint8_t> data, int openError) : data_(std::move(data)), openError_(openError) {}
  bool ScsiPassThrough(std::uint8_t* block, std::size_t size, int& lastError) override {
    PassThroughRequest request;
    if (!ReadPassThroughRequest(block, size, request)) {
      lastError = EINVAL;
      return false;
    }
    // Any other operation code, and any INQUIRY asking for a vital product data page (EVPD set),
    // fails with the error the open itself got, for example EACCES.
    if (request.cdb[0] != inquiry::kOperationCode || (request.cdb[1] & inquiry::kEvpd) != 0) {
      lastError = openError_;
      return false;
    }
    // The allocation length is CDB bytes 3 and 4, big-endian: cdb[3]=0x00 and cdb[4]=0x24 give 36.
    const std::size_t allocation = (request.cdb[3] << 8) | request.cdb[4];
    // The copy is the least of what is held, what the CDB allows and what the data area takes: 36
    // bytes held, allocation 255 and buffer 96 move 36.
    const std::size_t moved = std::min({data_.size(), allocation, std::size_t{request.dataTransferLength}});
    std::memcpy(block + request.dataBufferOffset, data_.data(), moved);
    // The handle reports SCSI status 0 with no sense data, plus the byte count, as a device that
    // succeeded would.
    WritePassThroughOutcome(block, 0, 0, static_cast<std::uint32_t>(moved));
    return true;
  }

 private:
  std::vector<std::uint8_t> data_;
  int openError_;
};

// Once per process: the user may grant the node and get the real answer.
void NoteRefusedInquiry(const std::string& node, int error) {
  static std::once_flag once;
  // The flag is static, so only the first refused node and error in the process are printed; later
  // ones fall back silently.
  std::call_once(once, [&] {
    std::fprintf(stderr,
                 "corvan: cannot open %s for INQUIRY (%s); using the identity the kernel read (sysfs). "
                 "The rules file %s grants direct access.\n",
                 node.c_str(), std::strerror(error), kPlayerRulesPath);
  });
}

struct MountedVolume {
  char letter = 0;
  std::string folder;
  std::string diskNode;
  std::string diskFolder;   // in sysfs
};

// A file that cannot be opened yields an empty string, which ParseMountInfo turns into no volumes.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CLinuxVolumes : public IVolumes {
 public:
  explicit CLinuxVolumes(LinuxVolumeSources sources) : sources_(std::move(sources)) {}

  std::vector<VolumeInfo> List() override {
    std::vector<VolumeInfo> list;
    for (const MountedVolume& volume : Refresh())
      list.push_back({volume.letter, DRIVE_REMOVABLE, DriveRoot(volume.letter), volume.folder});
    return list;
  }

  std::optional<DiskSpace> GetDiskSpace(char letter) override {
    // The mount table is read anew, so a letter whose volume was unmounted since the last List
    // yields nullopt.
    const auto volume = Mounted(letter);
    return volume ? DiskSpaceOfFolder(volume->folder) : std::nullopt;
  }

  std::unique_ptr<IVolumeHandle> OpenVolume(char letter, int& lastError) override {
    const auto volume = Mounted(letter);
    if (!volume) {
      lastError = ENOENT;
      return nullptr;
    }
    const int fd = sources_.openNode(volume->diskNode);
    if (fd >= 0) return std::make_unique<CLinuxVolumeHandle>(fd, sources_.sgIo);
    lastError = errno;
    // Only permission refusals fall back to sysfs. Other errors, such as ENOENT, return null with
    // errno left in lastError.
    if (lastError != EACCES && lastError != EPERM) return nullptr;
    auto data = SysfsInquiryData(volume->diskFolder);
    // When sysfs lacks vendor, model or revision, null is returned and lastError keeps the
    // permission error.
    if (!data) return nullptr;
    NoteRefusedInquiry(volume->diskNode, lastError);
    return std::make_unique<CSysfsInquiryHandle>(std::move(*data), lastError);
  }

 private:
  std::optional<MountedVolume> Mounted(char letter) {
    letter = DriveLetter(letter);
    for (MountedVolume& volume : Refresh())
      if (volume.letter == letter) return std::move(volume);
    return std::nullopt;
  }

  // The removable mounts now, lettered, by letter.
  std::vector<MountedVolume> Refresh() {
    std::map<std::string, MountedVolume> byKey;   // key: mount point, then the device number
    std::map<std::string, std::string> keyOfDevice;
    auto mounts = ParseMountInfo(ReadText(sources_.mountInfo));
    // The mounts are sorted by mount point, so a device mounted twice is lettered by its lexically
    // first mount point, as the check below relies on.
    std::sort(mounts.begin(), mounts.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mountPoint < b.mountPoint; });
    for (const MountEntry& mount : mounts) {
      if (mount.root != "/") continue;   // bind mounts of a folder are not volumes of their own
      const std::string device = std::to_string(mount.major) + ":" + std::to_string(mount.minor);
      if (keyOfDevice.count(device) != 0) continue;   // one letter per volume: its first mount point
      const auto block = DescribeBlockDevice(sources_.sysRoot, mount.major, mount.minor);
      if (!block || !block->removable) continue;
      // NUL cannot occur in a path, so keys order by mount point first, and the device number only
      // tells apart equal mount points, e.g. "/media/a" NUL "8:17".
      const std::string key = mount.mountPoint + '\0' + device;
      keyOfDevice[device] = key;
      // The node is devRoot plus the whole disk's name, e.g. "/dev/sdb" for a volume on sdb1,
      // because DescribeBlockDevice climbs from the partition to its disk.
      byKey[key] = {0, mount.mountPoint, sources_.devRoot + "/" + block->diskName, block->diskFolder};
    }
    std::vector<std::string> keys;
    for (const auto& [key, volume] : byKey) keys.push_back(key);

    std::map<std::string, char> letters;
    {
      std::lock_guard lock(mutex_);
      // The letter table is state kept across calls, so it is updated under the mutex. A key that
      // gets no entry in the returned map drops out of the list.
      letters = letterTable_.Update(keys);
    }
    std::vector<MountedVolume> volumes;
    for (const auto& [key, letter] : letters) {
      MountedVolume volume = byKey[key];
      volume.letter = letter;
      volumes.push_back(std::move(volume));
    }
    // Callers get the volumes in letter order, not mount point order.
    std::sort(volumes.begin(), volumes.end(),
              [](const MountedVolume& a, const MountedVolume& b) { return a.letter < b.letter; });
    return volumes;
  }

  const LinuxVolumeSources sources_;
  std::mutex mutex_;
  CDriveLetterTable letterTable_{kFirstRemovableLetter, kLastDriveLetter};
};

}  // namespace

// Read and write as the system opens the volume; a user who may only read the
// disk still gets INQUIRY through, which the kernel allows on a read-only open.
int OpenDiskNode(const std::string& node) {
  int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // EROFS is retried too, because a write-protected medium refuses a read-write open. Any other
  // error returns -1 at once; after a retry, errno is the second open's.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return fd;
}

std::unique_ptr<IVolumes> CreateLinuxVolumes(LinuxVolumeSources sources) {
  return std::make_unique<CLinuxVolumes>(std::move(sources));
}

// The default sources read the live /proc/self/mountinfo, /sys and /dev, and use the real open and
// SG_IO calls.
std::unique_ptr<IVolumes> CreateLinuxVolumes() { return CreateLinuxVolumes(LinuxVolumeSources{}); }
