/*
 * Runs one package job. It finds the package address for the operation, checks that the player has
 * room, and downloads the zip into the cache folder or takes the zip the user picked. It then
 * extracts the zip flat there and evaluates its firmware.inf into the list of files to install.
 * The job is a copy of the record's fields made by TakePackageJob, and ApplyPackageJob writes back
 * only networkAvailable and the result lists. Every step reports how it ended as a PackageOutcome:
 * the warning to show and whether UM_PACKAGE_DONE is posted, with which parameters.
 */
#include "update/PackageWorker.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "catalogue/CatalogueDownload.h"
#include "catalogue/InfFile.h"
#include "catalogue/VersionRules.h"
#include "device/WmdmClient.h"
#include "platform/UniqueHandle.h"
#include "platform/FileSystem.h"
#include "platform/Internet.h"
#include "platform/Volumes.h"
#include "shell/UpdateContext.h"
#include "update/FirmwareInfo.h"
#include "update/PackageArchive.h"

namespace {

// Buffer size given to setvbuf, so the cache file is written in large chunks rather than transfer
// block by block.
constexpr std::size_t kWriteBuffer = 256 * 1024;

// Shows the given warning and posts with both parameters 0.
PackageOutcome Fail(int warning) { return {warning, true, 0, 0}; }
// No warning and no post.
PackageOutcome Silent() { return {}; }
// Also marks the network as unavailable in the job, which ApplyPackageJob copies to the record;
// the post carries kPackageConnectionLost.
PackageOutcome ConnectionLost(PackageJob& job) {
  job.networkAvailable = 0;
  return {0, true, 0, kPackageConnectionLost};
}

// Free bytes of an MTP player on a client of this thread's own; empty when the module cannot connect.
std::optional<std::uint64_t> MtpFreeBytes(const PackageJob& job, PackageServices& services) {
  if (!services.mediaDevices) return std::nullopt;
  CWmdmClient client(*services.mediaDevices, services.osKind);
  if (!client.Connect()) return std::nullopt;
  std::string canonical, model, version, versionText, detail;
  std::int32_t dash = 0;
  std::uint32_t totalKb = 0, freeKb = 0;
  // Free space is read only when the player is found; otherwise freeKb stays 0. Example: 2048 KiB
  // free gives 2097152 bytes.
  if (client.FindPlayer(canonical, model, version, versionText, detail, dash, job.catalogueSections) == 1)
    client.GetStorageSizes(totalKb, freeKb);
  return std::uint64_t{freeKb} * 1024;
}

std::uint64_t DriveFreeBytes(const PackageJob& job, PackageServices& services) {
  // Returns 0 without a drive path or without a free-space figure; only the first character,
  // uppercased, picks the volume.
  if (job.drivePath.empty()) return 0;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(job.drivePath[0])));
  const auto space = services.volumes.GetDiskSpace(letter);
  return space ? space->freeBytes : 0;
}

std::optional<PackageOutcome> CheckOnlineRoom(const PackageJob& job, PackageServices& services, std::uint64_t length) {
  const bool compare = job.recoveryChosen == 0;   // Recovery formats the player first
  const PackageOutcome noRoom{IDS_NO_SPACE, true, 0, kPackageNoSpace};
  // An MTP player must connect even for Recovery, and a failed connection gives the MTP warning
  // without a post. A mass-storage player compares drive space, where a missing figure counts as 0
  // and is refused; other kinds pass.
  if (IsMtpKind(job.deviceKind)) {
    const auto room = MtpFreeBytes(job, services);
    if (!room) return PackageOutcome{IDS_MTP_INIT_FAILED};
    if (compare && *room < length) return noRoom;
  } else if (job.deviceKind == kMassStoragePlayer && compare && DriveFreeBytes(job, services) < length) {
    return noRoom;
  }
  return std::nullopt;
}

enum class Transfer { kDone, kLeft };

// 512-byte blocks to `local`; a full disk counts as a left download. Throws InternetError.
Transfer CopyBlocks(IInternetFile& remote, std::FILE* local, std::uint64_t length, IPackageProgress& progress) {
  char block[kTransferBlock];
  std::uint64_t total = 0;
  progress.Progress(0, length, "");
  // The loop ends when Read returns 0. The checkpoint comes before each write, so leaving the page
  // drops the block just read.
  while (const std::size_t n = remote.Read(block, sizeof block)) {
    if (!progress.Checkpoint()) return Transfer::kLeft;
    if (std::fwrite(block, 1, n, local) != n) return Transfer::kLeft;
    total += n;
    progress.Progress(total, length, PercentText(total, length));
  }
  return Transfer::kDone;
}

std::optional<PackageOutcome> Download(PackageJob& job, PackageServices& services, IPackageProgress& progress,
                                       const std::string& url, const std::string& hostPath) {
  try {
    // Any InternetError thrown while opening, asking the length or reading lands in the catch
    // below.
    std::unique_ptr<IInternetFile> remote = services.internet.OpenUrl(url);
    if (!remote) return Fail(IDS_CHECK_NETWORK);
    const auto length = remote->Length();
    // A missing length counts as a lost connection, and nothing has been written yet.
    if (!length) return ConnectionLost(job);
    if (auto refused = CheckOnlineRoom(job, services, *length)) return refused;
    // The earlier cache file is removed before fopen writes the new one.
    std::remove(hostPath.c_str());
    UniqueFile local(std::fopen(hostPath.c_str(), "wb"));
    if (!local) return std::nullopt;   // extraction refuses what the path holds
    std::setvbuf(local.get(), nullptr, _IOFBF, kWriteBuffer);
    Transfer result = CopyBlocks(*remote, local.get(), *length, progress);
    // fclose flushes the last buffered data, so a failed close counts as a left download as well.
    if (std::fclose(local.release()) != 0) result = Transfer::kLeft;
    if (result == Transfer::kLeft) {
      std::remove(hostPath.c_str());   // a partial package is never extracted later
      return Fail(IDS_DOWNLOAD_FAILED);
    }
  } catch (const InternetError&) {
    // The partial file is removed so a later extraction never sees it.
    std::remove(hostPath.c_str());
    return ConnectionLost(job);
  }
  return std::nullopt;
}

std::string CachePath(const PackageServices& services, const std::string& name) {
  return services.cacheFolder + "\\" + name;
}

PackageOutcome Extract(PackageJob& job, PackageServices& services, const std::string& packageHostPath) {
  if (ExtractToCache(job, services, packageHostPath) != ExtractResult::kOk) return Fail(IDS_PACKAGE_INVALID);
  return {};
}

PackageOutcome Evaluate(PackageJob& job, PackageServices& services) {
  const std::string infName = ExtractedName(job.extractedFileList, kFirmwareInfName);
  CInfFile inf;
  inf.caseSensitive = 0;
  // The inf's name is taken from the extracted list. When the inf cannot be loaded, the run posts
  // with wParam 0 and no warning.
  if (!inf.Load(services.files.HostPath(CachePath(services, infName)))) return {0, true, 0, 0};
  // The list is cleared first so a failed load leaves no stale list. The evaluated list is kept
  // even when a warning follows.
  job.installFileList.clear();
  FirmwareInfoResult info = EvaluateFirmwareInfo(
      inf, {job.infSectionName, job.operationKind, job.targetMode, job.burnKeyRequired, job.recoveryChosen},
      job.extractedFileList);
  job.installFileList = std::move(info.installFiles);
  if (info.warning) return Fail(info.warning);
  // Success posts with wParam 1.
  return {0, true, 1, 0};
}

PackageOutcome ExtractAndEvaluate(PackageJob& job, PackageServices& services, const std::string& packageHostPath) {
  PackageOutcome extracted = Extract(job, services, packageHostPath);
  // Extract sets post only on failure, so its outcome ends the run there.
  if (extracted.post) return extracted;
  return Evaluate(job, services);
}

}  // namespace

std::uint64_t LocalFileSize(const std::string& hostPath) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(hostPath, ec);
  // Returns 0 on any error; CheckManualRoom then sees a zero size, which fits any room.
  return ec ? 0 : size;
}

std::optional<PackageOutcome> CheckManualRoom(const PackageJob& job, PackageServices& services, std::uint64_t size) {
  if (IsMtpKind(job.deviceKind)) {
    const auto room = MtpFreeBytes(job, services);
    if (!room) return PackageOutcome{IDS_MTP_INIT_FAILED};
    if (*room < size) return PackageOutcome{IDS_NO_SPACE};
    return std::nullopt;
  }
  const std::uint64_t room = DriveFreeBytes(job, services);
  // Unlike the online check, a drive without a free-space figure ends the run with neither a
  // warning nor a post.
  if (room == 0) return Silent();
  if (room < size) return PackageOutcome{IDS_NO_SPACE};
  return std::nullopt;
}

ExtractResult ExtractToCache(PackageJob& job, PackageServices& services, const std::string& packageHostPath) {
  job.extractedFileList.clear();
  // An empty target makes ExtractPackage stop with kBadMember, so a package carrying a side file's
  // name is refused.
  const auto target = [&](const std::string& bare) {
    for (const std::string& side : job.sideFiles)
      if (SameText(bare, side)) return std::string();   // a package never replaces what was checked
    return services.files.HostPath(CachePath(services, bare));
  };
  const ExtractResult result = ExtractPackage(packageHostPath, target, job.extractedFileList);
  for (const std::string& bare : job.extractedFileList)
    if (SameText(bare, "Readme.txt")) job.readmePath = CachePath(services, bare);
  return result;
}

std::string PercentText(std::uint64_t position, std::uint64_t length) {
  // A zero length counts as 100. Example: 300 of 1200 gives "25 %", and 5 of 100 gives " 5 %".
  const std::uint64_t percent = length == 0 ? 100 : position * 100 / length;
  char text[32];
  std::snprintf(text, sizeof text, "%2d %%", static_cast<int>(percent));
  return text;
}

PackageOutcome RunPackageJob(PackageJob& job, PackageServices& services, IPackageProgress& progress) {
  // This is reset on each run; only ConnectionLost clears it.
  job.networkAvailable = 1;
  const auto url = PackageUrl(job);
  // A mode change without a target ends with neither a warning nor a post.
  if (!url) return Silent();
  if (job.manualPackage) {
    const std::string package = services.files.HostPath(job.localPackagePath);
    // The picked zip is checked for room and extracted where it lies; nothing is downloaded.
    if (auto refused = CheckManualRoom(job, services, LocalFileSize(package))) return *refused;
    return ExtractAndEvaluate(job, services, package);
  }
  const auto name = CacheFileName(*url);
  if (!name) return Fail(IDS_PACKAGE_INVALID);   // nothing is fetched or written
  const std::string package = services.files.HostPath(CachePath(services, *name));
  // An empty host path is refused in the same way, before anything is fetched.
  if (package.empty()) return Fail(IDS_PACKAGE_INVALID);
  // Download returns a value only when the run ends there; otherwise the fetched file goes on to
  // extraction.
  if (auto ended = Download(job, services, progress, *url, package)) return *ended;
  return ExtractAndEvaluate(job, services, package);
}

std::optional<std::string> PackageUrl(const PackageJob& job) {
  if (job.operationKind == kFirmwareUpdate) return job.firmwareUrl;
  if (job.operationKind == kCrossUpdate) return job.crossUrl;
  switch (job.targetMode) {
    case kTargetMsc: return job.toMscUrl;
    case kTargetMtp: return job.toMtpUrl;
    case kTargetPfd: return job.toPfdUrl;
    case kTargetUnchanged: break;
  }
  return std::nullopt;
}

PackageJob TakePackageJob(const UpdateContext& ctx) {
  PackageJob job;
  job.deviceKind = ctx.deviceKind;
  job.drivePath = ctx.drivePath;
  job.manualPackage = ctx.manualPackage;
  job.localPackagePath = ctx.localPackagePath;
  job.operationKind = ctx.operationKind;
  job.targetMode = ctx.targetMode;
  job.firmwareUrl = ctx.firmwareUrl;
  job.crossUrl = ctx.crossUrl;
  job.toMscUrl = ctx.toMscUrl;
  job.toMtpUrl = ctx.toMtpUrl;
  job.toPfdUrl = ctx.toPfdUrl;
  job.recoveryChosen = ctx.recoveryChosen;
  job.burnKeyRequired = ctx.burnKeyRequired;
  job.infSectionName = ctx.infSectionName;
  job.catalogueSections = ctx.catalogueSections;
  // Each side file is kept by bare name: the text after the last slash or backslash, or the whole
  // path when there is none, since npos + 1 wraps to 0. Empty paths are skipped.
  for (const std::string& path : {ctx.postReadmePath.get(), ctx.productPicturePath.get()})
    if (!path.empty()) job.sideFiles.push_back(path.substr(path.find_last_of("\\/") + 1));
  job.networkAvailable = ctx.networkAvailable;
  job.extractedFileList = ctx.extractedFileList;
  job.installFileList = ctx.installFileList;
  job.readmePath = ctx.readmePath.get();
  return job;
}

// Only the results go back, so inputs the interface thread changed meanwhile are not overwritten.
void ApplyPackageJob(UpdateContext& ctx, const PackageJob& job) {
  ctx.networkAvailable = job.networkAvailable;
  ctx.extractedFileList = job.extractedFileList;
  ctx.installFileList = job.installFileList;
  ctx.readmePath = job.readmePath;
}

PackageOutcome RunPackageWorker(UpdateContext& ctx, PackageServices& services, IPackageProgress& progress) {
  PackageJob job = TakePackageJob(ctx);
  const PackageOutcome outcome = RunPackageJob(job, services, progress);
  // Results are applied even when the outcome is a failure, so the record sees whatever files were
  // extracted.
  ApplyPackageJob(ctx, job);
  return outcome;
}

void DeleteExtractedFiles(IFileSystem& files, const std::string& cacheFolder, std::vector<std::string>& extracted) {
  for (const std::string& name : extracted) {
    std::error_code ec;
    // Errors are ignored file by file, and the list is cleared regardless, so a file that could
    // not be removed is no longer tracked.
    std::filesystem::remove(files.HostPath(cacheFolder + "\\" + name), ec);
  }
  extracted.clear();
}
