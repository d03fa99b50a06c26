#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ScsiPassThroughBlock.h"

struct SimWorld;
class CSimDeviceBoard;

// Drive types as the system numbers them.
enum DriveType : unsigned {
  DRIVE_UNKNOWN = 0,
  DRIVE_NO_ROOT_DIR = 1,
  DRIVE_REMOVABLE = 2,
  DRIVE_FIXED = 3,
  DRIVE_REMOTE = 4,
  DRIVE_CDROM = 5,
  DRIVE_RAMDISK = 6,
};

// The letters a volume can have here: A and Z are never given.
inline constexpr char kFirstDriveLetter = 'B';
inline constexpr char kLastDriveLetter = 'Y';

struct VolumeInfo {
  char letter = 0;                  // upper case
  DriveType type = DRIVE_UNKNOWN;
  std::string root;                 // "E:\"
  std::string folder;               // where the volume's files are on the host
};

struct DiskSpace {
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;
};

// An opened volume ("\\.\X:"); closed when destroyed.
class IVolumeHandle {
 public:
  virtual ~IVolumeHandle() = default;
  // The storage pass-through control: `block` (a ScsiPassThroughBlock.h header
  // with its areas) is both input and output. False with `lastError` set when
  // the control call fails (errno on Linux, the system's codes in the sim).
  virtual bool ScsiPassThrough(std::uint8_t* block, std::size_t size, int& lastError) = 0;
};

// Drive letters, their type, sizes and the storage pass-through control.
// A lower-case letter names the same drive as its upper-case one.
class IVolumes {
 public:
  virtual ~IVolumes() = default;
  virtual std::vector<VolumeInfo> List() = 0;   // the volumes present now, by letter
  virtual std::optional<DiskSpace> GetDiskSpace(char letter) = 0;   // empty: absent or unreadable
  // Null with `lastError` set when the volume is absent or cannot be opened.
  virtual std::unique_ptr<IVolumeHandle> OpenVolume(char letter, int& lastError) = 0;

  std::optional<VolumeInfo> Find(char letter);
  DriveType GetDriveType(char letter);    // DRIVE_NO_ROOT_DIR when nothing has the letter
  std::string HostFolder(char letter);    // "" when nothing has the letter
};

// 'A'..'Z' for a letter of either case, else 0.
char DriveLetter(char c);
// The letter of a system path that starts with "X:" (either case), else 0.
char DriveLetterOf(std::string_view systemPath);
// "X:\" for a letter.
std::string DriveRoot(char letter);
// The size of the file system that holds a host folder, its free bytes as
// the caller may use them; empty when the folder cannot be read.
std::optional<DiskSpace> DiskSpaceOfFolder(const std::string& folder);

std::unique_ptr<IVolumes> CreateLinuxVolumes();
std::unique_ptr<IVolumes> CreateSimVolumes(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
