#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/RecordKinds.h"
#include "shell/StringIds.h"
#include "update/PackageArchive.h"

class IInternet;
class IVolumes;
class IFileSystem;
class IMediaDeviceManager;
struct UpdateContext;

// Results of the package worker, as the system numbers them.
inline constexpr std::intptr_t kPackageNoSpace = 8;
inline constexpr std::intptr_t kPackageConnectionLost = 12163;

// How a run ended: the message box to show (0 none), then UM_PACKAGE_DONE
// (wParam, lParam) when `post` is set.
struct PackageOutcome {
  int warning = 0;
  bool post = false;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// What the worker reports while it transfers, and asks of the page.
class IPackageProgress {
 public:
  virtual ~IPackageProgress() = default;
  // The bar: range 0..length, `text` before the position.
  virtual void Progress(std::uint64_t position, std::uint64_t length, const std::string& text) = 0;
  // Between blocks: waits while the cancel question is open; false once the user left the page.
  virtual bool Checkpoint() = 0;
};

struct PackageServices {
  IInternet& internet;
  IVolumes& volumes;
  IFileSystem& files;
  IMediaDeviceManager* mediaDevices;   // null: MTP players cannot be reached
  int osKind = 0;
  std::string cacheFolder;             // as the system stores it, no trailing "\"
};

// The fields of the update record a run reads and writes. The worker works
// on this copy: the user-interface thread may reset the record (a player
// unplugged) while the package comes in, and takes the results back itself.
struct PackageJob {
  DeviceKind deviceKind = kNoDevice;
  std::string drivePath;
  int manualPackage = 0;
  std::string localPackagePath;
  OperationKind operationKind = kFirmwareUpdate;
  TargetMode targetMode = kTargetUnchanged;
  std::string firmwareUrl, crossUrl, toMscUrl, toMtpUrl, toPfdUrl;
  int recoveryChosen = 0;
  int burnKeyRequired = 0;
  std::string infSectionName;
  std::vector<std::string> catalogueSections;
  std::vector<std::string> sideFiles;   // side files already checked (read-me, picture): never overwritten
  // Results
  int networkAvailable = 1;
  std::vector<std::string> extractedFileList;
  std::vector<std::string> installFileList;
  std::string readmePath;
};
PackageJob TakePackageJob(const UpdateContext& ctx);
// The package address of the job's operation; none for a mode change without a target (the worker then ends at once).
std::optional<std::string> PackageUrl(const PackageJob& job);
void ApplyPackageJob(UpdateContext& ctx, const PackageJob& job);

// One run of the package worker: download or the picked zip, room check,
// extraction into the cache folder, "firmware.inf".
PackageOutcome RunPackageJob(PackageJob& job, PackageServices& services, IPackageProgress& progress);
// The same on the calling thread, straight on the record.
PackageOutcome RunPackageWorker(UpdateContext& ctx, PackageServices& services, IPackageProgress& progress);

// The picked zip's size (0 when it cannot be read) and the room for it on the
// player: none when it fits, else how the run ends (warning 0: without a message).
std::uint64_t LocalFileSize(const std::string& hostPath);
std::optional<PackageOutcome> CheckManualRoom(const PackageJob& job, PackageServices& services, std::uint64_t size);
// The package flat into the cache folder; `extractedFileList` rebuilt, the checked side files never replaced.
ExtractResult ExtractToCache(PackageJob& job, PackageServices& services, const std::string& packageHostPath);

// Removes a package's extracted files from the cache folder and forgets them.
void DeleteExtractedFiles(IFileSystem& files, const std::string& cacheFolder, std::vector<std::string>& extracted);

// "%2d %%" of position / length, truncated.
std::string PercentText(std::uint64_t position, std::uint64_t length);
