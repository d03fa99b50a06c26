#include "update/PackageWorker.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "catalogue/CatalogueDownload.h"
#include "catalogue/InfFile.h"
#include "device/WmdmClient.h"
#include "platform/FileSystem.h"
#include "platform/Internet.h"
#include "platform/Volumes.h"
#include "shell/UpdateContext.h"
#include "update/FirmwareInfo.h"
#include "update/PackageArchive.h"

namespace {

constexpr std::size_t kWriteBuffer = 256 * 1024;
constexpr int kMtpPlayer = 1;
constexpr int kMassStorage = 2;
constexpr int kPfdPlayer = 4;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

PackageOutcome Fail(int warning) { return {warning, true, 0, 0}; }
PackageOutcome Silent() { return {}; }
PackageOutcome ConnectionLost(UpdateContext& ctx) {
  ctx.networkAvailable = 0;
  return {0, true, 0, kPackageConnectionLost};
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Empty for a mode change without a target: the worker then ends at once.
std::optional<std::string> PackageUrl(const UpdateContext& ctx) {
  if (ctx.operationKind == 0) return ctx.firmwareUrl;
  if (ctx.operationKind == 1) return ctx.crossUrl;
  switch (ctx.targetMode) {
    case 1: return ctx.toMscUrl;
    case 2: return ctx.toMtpUrl;
    case 3: return ctx.toPfdUrl;
    default: return std::nullopt;
  }
}

bool IsMtp(int deviceKind) { return deviceKind == kMtpPlayer || deviceKind == kPfdPlayer; }

// Free bytes of an MTP player on a client of this thread's own; empty when the module cannot connect.
std::optional<std::uint64_t> MtpFreeBytes(const UpdateContext& ctx, PackageServices& services) {
  if (!services.mediaDevices) return std::nullopt;
  CWmdmClient client(*services.mediaDevices, services.osKind);
  if (!client.Connect()) return std::nullopt;
  std::string canonical, model, version, versionText, detail;
  std::int32_t dash = 0;
  std::uint32_t totalKb = 0, freeKb = 0;
  if (client.FindPlayer(canonical, model, version, versionText, detail, dash, ctx.catalogueSections) == 1)
    client.GetStorageSizes(totalKb, freeKb);
  return std::uint64_t{freeKb} * 1024;
}

std::uint64_t DriveFreeBytes(const UpdateContext& ctx, PackageServices& services) {
  if (ctx.drivePath.empty()) return 0;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(ctx.drivePath[0])));
  const auto space = services.volumes.GetDiskSpace(letter);
  return space ? space->freeBytes : 0;
}

std::uint64_t LocalSize(const std::string& hostPath) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(hostPath, ec);
  return ec ? 0 : size;
}

// The picked zip: room on the player or an end without a post.
std::optional<PackageOutcome> CheckManualRoom(const UpdateContext& ctx, PackageServices& services, std::uint64_t size) {
  if (IsMtp(ctx.deviceKind)) {
    const auto room = MtpFreeBytes(ctx, services);
    if (!room) return PackageOutcome{kWarnMtpModule};
    if (*room < size) return PackageOutcome{kWarnNoSpace};
    return std::nullopt;
  }
  const std::uint64_t room = DriveFreeBytes(ctx, services);
  if (room == 0) return Silent();
  if (room < size) return PackageOutcome{kWarnNoSpace};
  return std::nullopt;
}

std::optional<PackageOutcome> CheckOnlineRoom(const UpdateContext& ctx, PackageServices& services, std::uint64_t length) {
  const bool compare = ctx.recoveryChosen == 0;   // Recovery formats the player first
  const PackageOutcome noRoom{kWarnNoSpace, true, 0, kPackageNoSpace};
  if (IsMtp(ctx.deviceKind)) {
    const auto room = MtpFreeBytes(ctx, services);
    if (!room) return PackageOutcome{kWarnMtpModule};
    if (compare && *room < length) return noRoom;
  } else if (ctx.deviceKind == kMassStorage && compare && DriveFreeBytes(ctx, services) < length) {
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
  while (const std::size_t n = remote.Read(block, sizeof block)) {
    if (!progress.OnPage()) return Transfer::kLeft;
    if (std::fwrite(block, 1, n, local) != n) return Transfer::kLeft;
    total += n;
    progress.Progress(total, length, PercentText(total, length));
    while (progress.Paused()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Transfer::kDone;
}

// The name after the URL's last "/"; empty when that names no file.
std::string LocalName(const std::string& url) {
  const std::string name = url.substr(url.find_last_of('/') + 1);
  return name == "." || name == ".." ? std::string() : name;
}

std::optional<PackageOutcome> Download(UpdateContext& ctx, PackageServices& services, IPackageProgress& progress,
                                       const std::string& url, const std::string& hostPath) {
  try {
    std::unique_ptr<IInternetFile> remote = services.internet.OpenUrl(url);
    if (!remote) return Fail(kWarnCheckNetwork);
    const auto length = remote->Length();
    if (!length) return ConnectionLost(ctx);
    if (auto refused = CheckOnlineRoom(ctx, services, *length)) return refused;
    std::remove(hostPath.c_str());
    FilePtr local(std::fopen(hostPath.c_str(), "wb"));
    if (!local) return std::nullopt;   // extraction refuses what the path holds
    std::setvbuf(local.get(), nullptr, _IOFBF, kWriteBuffer);
    Transfer result = CopyBlocks(*remote, local.get(), *length, progress);
    if (std::fclose(local.release()) != 0) result = Transfer::kLeft;
    if (result == Transfer::kLeft) {
      std::remove(hostPath.c_str());   // a partial package is never extracted later
      return Fail(kWarnDownloadFailed);
    }
  } catch (const InternetError&) {
    std::remove(hostPath.c_str());
    return ConnectionLost(ctx);
  }
  return std::nullopt;
}

std::string CachePath(const PackageServices& services, const std::string& name) {
  return services.cacheFolder + "\\" + name;
}

PackageOutcome Extract(UpdateContext& ctx, PackageServices& services, const std::string& packageHostPath) {
  ctx.extractedFileList.clear();
  const auto target = [&](const std::string& bare) { return services.files.HostPath(CachePath(services, bare)); };
  const ExtractResult result = ExtractPackage(packageHostPath, target, ctx.extractedFileList);
  for (const std::string& bare : ctx.extractedFileList)
    if (SameIgnoringCase(bare, "Readme.txt")) ctx.readmePath = CachePath(services, bare);
  if (result != ExtractResult::kOk) return Fail(kWarnPackageInvalid);
  return {};
}

PackageOutcome Evaluate(UpdateContext& ctx, PackageServices& services) {
  // The member may be stored in any letter case; the host's file names keep it.
  std::string infName = kFirmwareInfName;
  for (const std::string& bare : ctx.extractedFileList)
    if (SameIgnoringCase(bare, kFirmwareInfName)) infName = bare;
  CInfFile inf;
  inf.caseSensitive = 0;
  if (!inf.Load(services.files.HostPath(CachePath(services, infName)))) return {0, true, 0, 0};
  ctx.installFileList.clear();
  FirmwareInfoResult info = EvaluateFirmwareInfo(
      inf, {ctx.infSectionName, ctx.operationKind, ctx.targetMode, ctx.burnKeyRequired, ctx.recoveryChosen},
      ctx.extractedFileList);
  ctx.installFileList = std::move(info.installFiles);
  if (info.warning) return Fail(info.warning);
  return {0, true, 1, 0};
}

PackageOutcome ExtractAndEvaluate(UpdateContext& ctx, PackageServices& services, const std::string& packageHostPath) {
  PackageOutcome extracted = Extract(ctx, services, packageHostPath);
  if (extracted.post) return extracted;
  return Evaluate(ctx, services);
}

}  // namespace

std::string PercentText(std::uint64_t position, std::uint64_t length) {
  const std::uint64_t percent = length == 0 ? 100 : position * 100 / length;
  char text[32];
  std::snprintf(text, sizeof text, "%2d %%", static_cast<int>(percent));
  return text;
}

PackageOutcome RunPackageWorker(UpdateContext& ctx, PackageServices& services, IPackageProgress& progress) {
  ctx.networkAvailable = 1;
  const auto url = PackageUrl(ctx);
  if (!url) return Silent();
  if (ctx.manualPackage) {
    const std::string package = services.files.HostPath(ctx.localPackagePath);
    if (auto refused = CheckManualRoom(ctx, services, LocalSize(package))) return *refused;
    return ExtractAndEvaluate(ctx, services, package);
  }
  const std::string name = LocalName(*url);
  if (name.empty()) return Fail(kWarnPackageInvalid);
  const std::string package = services.files.HostPath(CachePath(services, name));
  if (auto ended = Download(ctx, services, progress, *url, package)) return *ended;
  return ExtractAndEvaluate(ctx, services, package);
}
