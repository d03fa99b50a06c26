#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SimWorld;
class CSimDeviceBoard;
class IVolumes;

// Commands of the format callback, as the system's format library numbers them.
enum FormatCommand : std::uint32_t {
  kFormatProgress = 0,   // argument: the percent done
  kFormatDone = 11,      // argument: 1 formatted, 0 failed
};

// The system's value for removable media.
inline constexpr std::uint32_t kFormatMediaRemovable = 11;

// Called on the formatting thread; returning false asks the format to stop.
using FormatProgressCallback = std::function<bool(FormatCommand command, std::uint32_t subAction, std::uint32_t argument)>;

// What the interactive format dialog of older systems ended with.
enum class FormatDialogResult { Formatted, Cancelled, Failed };

// The system's volume formatter.
class IFormatter {
 public:
  virtual ~IFormatter() = default;
  // Whether the format library could be bound.
  virtual bool Bind() = 0;
  // Formats the volume of `root` ("E:\" or "E:"); `fileSystem` is "FAT" or
  // "FAT32". Returns when the format has ended; the result comes only
  // through kFormatDone (none at all when the format could not start).
  virtual void FormatEx(const std::string& root, std::uint32_t mediaType, const std::string& fileSystem,
                        const std::string& label, bool quick, std::uint32_t clusterSize,
                        const FormatProgressCallback& callback) = 0;
  // The interactive format dialog for drive number `drive` (0 = A); waits until it is closed.
  virtual FormatDialogResult FormatDialog(unsigned drive) = 0;
};

// Where a volume's file system lives on the host: a block device (or, for
// tests, a FAT image file) and the folder it is mounted on ("" when not mounted).
struct FormatTarget {
  std::string device;
  std::string mountPoint;
};
using FormatTargetResolver = std::function<bool(char letter, FormatTarget& target)>;

// The volume's device unmounted, formatted and mounted again: through udisks2
// where it is on the system bus, else with umount, mkfs.fat and mount.
std::unique_ptr<IFormatter> CreateLinuxFormatter(IVolumes& volumes);
std::unique_ptr<IFormatter> CreateLinuxFormatter(FormatTargetResolver resolver);
// Empties the folder of the world's volume; faults "refuse-fat" and "format-fails".
std::unique_ptr<IFormatter> CreateSimFormatter(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
