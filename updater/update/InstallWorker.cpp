/*
 * Copies the package's listed files from the cache folder onto the player, each to the destination
 * its "firmware.inf" section gives. Mass-storage players get file replacements, with "<h>" marks
 * turned into hidden folders or files. MTP players are fed through a CWmdmClient, and
 * legacy-library players get their host paths handed back to the page. Bulk-pipe players go
 * through DirectUploadWorker, which follows each file's own percentage. Every path reports through
 * IInstallSink and ends in one Finish, except a non-empty legacy list, which ends in
 * StartLegacyUploads.
 */
#include "update/InstallWorker.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "catalogue/InfFile.h"
#include "device/BulkPlayer.h"
#include "device/WmdmClient.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/Volumes.h"
#include "shell/OsKind.h"
#include "shell/StringIds.h"
#include "shell/UpdateContext.h"
#include "update/FirmwareInfo.h"

namespace {

std::string Backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

bool EndsWithMarker(const std::string& text) {
  // Only the last three characters are compared, after lower-casing, so a trailing "<H>" counts
  // too. Text shorter than three characters never does.
  return text.size() >= 3 && Lower(text.substr(text.size() - 3)) == kHiddenMarker;
}

std::string WithoutMarkers(std::string text) {
  // Removes every mark anywhere in the text, not only at the end: "System<h>\fw.bin" becomes
  // "System\fw.bin".
  for (auto at = text.find("<h>"); at != std::string::npos; at = text.find("<h>")) text.erase(at, 3);
  for (auto at = text.find("<H>"); at != std::string::npos; at = text.find("<H>")) text.erase(at, 3);
  return text;
}

bool UsesMtp(const InstallJob& job, int osKind) {
  // kPfdPlayer always goes through MTP. kMtpPlayer goes through MTP only on WinXP.
  return (osKind == WinXP && job.deviceKind == kMtpPlayer) || job.deviceKind == kPfdPlayer;
}

// Relies on the order of the DeviceKind values: every kind from kMtpPlayer through kPfdPlayer
// counts as a player.
bool IsPlayerKind(int deviceKind) { return deviceKind >= kMtpPlayer && deviceKind <= kPfdPlayer; }

// The MTP client of this thread, connected and pointed at the player; null after warning 166.
std::unique_ptr<CWmdmClient> ConnectMtp(const InstallJob& job, const InstallServices& services) {
  if (services.mediaDevices == nullptr) return nullptr;
  auto client = std::make_unique<CWmdmClient>(*services.mediaDevices, services.osKind);
  client->SetNoticeTarget(services.notices);
  if (!client->Connect()) return nullptr;
  std::string canonical, model, version, versionText, detail;
  std::int32_t dash = 0;
  // The found values are discarded and the result is not checked. The call is made for its effect
  // on the client.
  client->FindPlayer(canonical, model, version, versionText, detail, dash, job.catalogueSections);
  return client;
}

// 0 the file is on the player; else the warning that ends the install.
int SendToMtp(CWmdmClient& client, const InstallJob& job, const std::string& source, std::string destination,
              IInstallSink& sink) {
  // The "<h>" marks are for mass storage; EnsureFolder hides the folder itself.
  destination = WithoutMarkers(destination);
  // Leading backslashes are removed: "\Firmware\a.bin" becomes "Firmware\a.bin".
  destination.erase(0, destination.find_first_not_of('\\'));
  // A folder is made only for a backslash after position 0. Failing to make it only warns, and the
  // send is still tried.
  if (auto slash = destination.rfind('\\'); slash != std::string::npos && slash > 0)
    if (client.EnsureFolder(destination.substr(0, slash), 1) < 0) sink.Warn(IDS_CANNOT_CREATE_FOLDER);
  // A file the player did not take ends the install: success would leave the old firmware unnoticed.
  return client.SendFile(source, destination, 1, job.isPmc) < 0 ? IDS_CANNOT_COPY : 0;
}

std::uint64_t HostFileSize(const std::string& hostPath) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(hostPath, ec);
  // Any error counts as 0 bytes, so a file the player does not have yet adds nothing to
  // `replaced`.
  return ec ? 0 : size;
}

// Whether the player can take the files, less the ones they replace: a
// package that inflates beyond the room must not fill the player half way.
bool RoomOnPlayer(const InstallJob& job, const InstallServices& services, const std::string& inf) {
  // Without the volumes service or a drive path, the room is not checked and the install proceeds.
  if (services.volumes == nullptr || job.drivePath.empty()) return true;
  const auto space = services.volumes->GetDiskSpace(DriveLetterOf(job.drivePath));
  if (!space) return true;   // no figure: the copies tell
  std::uint64_t incoming = 0, replaced = 0;
  for (const std::string& entry : job.files) {
    std::string destination;
    // Files without a destination are skipped here; the install loop refuses them later.
    if (LookUpDestination(inf, job.section, entry, destination) != Destination::Found) continue;
    incoming += HostFileSize(services.files.HostPath(CacheFile(services.cacheFolder, job, entry)));
    replaced += HostFileSize(services.files.HostPath(WithoutMarkers(Backslashes(job.drivePath + destination))));
  }
  // Checks the difference before subtracting, so the unsigned sum never wraps. For example, 30 MB
  // incoming, 10 MB replaced and 15 MB free gives 20 > 15, so false.
  return incoming <= replaced || incoming - replaced <= space->freeBytes;
}

}  // namespace

std::string StepText(int percent, bool last) {
  // Integer steps may fall short of 100: three files show "33 %", "66 %", then "100 %" from
  // `last`. "%2d" pads a single digit, so 5 shows as " 5 %".
  if (last) return "100 %";
  char text[16];
  std::snprintf(text, sizeof text, "%2d %%", percent);
  return text;
}

int DirectPercent(unsigned long long total, unsigned long long done) {
  if (total == 0) return -1;
  // Truncates: 1000 of 3000 gives 33. A `done` beyond `total` gives 100.
  const unsigned long long percent = done >= total ? 100 : done * 100 / total;
  return static_cast<int>(percent);
}

const char* FileSetSection(const UpdateContext& ctx) {
  // The burn-key file set applies when the record requires it, or when recovery was chosen without
  // a change of target mode.
  const bool burnKey = ctx.burnKeyRequired == 1 || (ctx.recoveryChosen == 1 && ctx.targetMode == kTargetUnchanged);
  return burnKey ? "COPY_FILES_FOR_BURNKEY" : "COPY_FILES";
}

InstallJob TakeInstallJob(UpdateContext& ctx) {
  // The record's list is lower-cased before it is copied, so the record and the job hold the same
  // lower-case names.
  for (std::string& entry : ctx.installFileList) entry = Lower(entry);
  return {ctx.deviceKind, ctx.drivePath, ctx.installFileList, ctx.extractedFileList, FileSetSection(ctx),
          ctx.isPmc,      ctx.catalogueSections};
}

std::string CacheFile(const std::string& cacheFolder, const InstallJob& job, const std::string& name) {
  // ExtractedName picks the name under which `name` was extracted into `job.extracted`.
  return Backslashes(cacheFolder + "\\" + ExtractedName(job.extracted, name));
}

Destination LookUpDestination(const std::string& infHostPath, const std::string& section, const std::string& name,
                              std::string& destination) {
  CInfFile inf;
  inf.caseSensitive = 0;
  // The file is loaded again on every lookup, once for each listed file.
  if (!inf.Load(infHostPath)) return Destination::Unreadable;
  return inf.GetValue(section, name, destination) ? Destination::Found : Destination::Missing;
}

int CreatePlayerFolders(IFileSystem& files, const std::string& drivePath, const std::string& destination) {
  // InstallWorker calls this only for mass storage, and treats the 0 from an empty drive path as a
  // folder failure.
  if (drivePath.empty()) return 0;
  // Visits each prefix ending before a backslash. "E:\A<h>\B\f.bin" gives "E:", "E:\A<h>" and
  // "E:\A<h>\B", and only "A" is hidden. The file name itself is never made a folder.
  for (auto slash = destination.find('\\'); slash != std::string::npos; slash = destination.find('\\', slash + 1)) {
    const std::string prefix = destination.substr(0, slash);
    const bool marked = EndsWithMarker(prefix);
    const std::string folder = WithoutMarkers(prefix);
    if (folder.empty() || files.Exists(folder)) continue;   // existing folders keep their attributes
    // A folder that could not be made is not reported; the function still returns 1.
    if (files.CreateFolder(folder) && marked) files.SetHidden(folder);
  }
  return 1;
}

int MoveFileToPlayer(IFileSystem& files, const std::string& source, const std::string& destination) {
  // Only a mark at the very end hides the file. Marks inside the path are just removed.
  const bool marked = EndsWithMarker(destination);
  const std::string target = WithoutMarkers(destination);
  if (!files.ReplaceFile(source, target)) return 0;
  if (marked) files.SetHidden(target);
  return 1;
}

void InstallWorker(const InstallJob& job, const InstallServices& services, IInstallSink& sink) {
  std::unique_ptr<CWmdmClient> mtp;
  if (UsesMtp(job, services.osKind)) {
    mtp = ConnectMtp(job, services);
    if (!mtp) return sink.Finish(0, IDS_MTP_INIT_FAILED);
  }
  const int n = static_cast<int>(job.files.size());
  sink.ResetBar(n);
  // The bar is reset before this check, so even an empty list shows "0 %" before the failure.
  if (n == 0) return sink.Finish(0, IDS_ERROR_2005);
  // The player went away before the install began.
  if (!IsPlayerKind(job.deviceKind)) return sink.Finish(0, IDS_CANNOT_COPY);

  // Integer division: 3 files give 33 per step, and the last step still reads "100 %".
  const int step = 100 / n;
  const std::string inf = services.files.HostPath(CacheFile(services.cacheFolder, job, kFirmwareInfName));
  // The room check runs before anything is copied, so a refusal leaves the player untouched.
  if (job.deviceKind == kMassStoragePlayer && !RoomOnPlayer(job, services, inf)) return sink.Finish(0, IDS_NO_SPACE);
  std::vector<std::string> legacySources, moved;
  int sum = 0, done = 0;
  for (const std::string& entry : job.files) {
    std::string destination;
    const Destination found = LookUpDestination(inf, job.section, entry, destination);
    // An unreadable "firmware.inf" would install nothing and still report success.
    if (found != Destination::Found) return sink.Finish(0, IDS_NO_UPDATE_INFO_FILES);
    // Mass-storage destinations are relative to the drive. MTP destinations stay as the inf gives
    // them.
    if (job.deviceKind == kMassStoragePlayer) destination = job.drivePath + destination;
    destination = Backslashes(destination);
    const std::string source = CacheFile(services.cacheFolder, job, entry);

    // Legacy files are only collected and advance no bar here; the page reports their progress.
    if (job.deviceKind == kLegacyPlayer) {
      legacySources.push_back(services.files.HostPath(source));   // the device layers read host files
      continue;
    }
    if (job.deviceKind == kMassStoragePlayer) {
      if (CreatePlayerFolders(services.files, job.drivePath, destination) == 0)
        return sink.Finish(0, IDS_CANNOT_CREATE_FOLDER);
      // A failed copy ends on the failure page; the cache copies stay for "Retry".
      if (MoveFileToPlayer(services.files, source, destination) == 0) return sink.Finish(0, IDS_CANNOT_COPY);
      // The moved sources are deleted only after every file is in place, at the end.
      moved.push_back(source);
    } else if (mtp) {
      if (const int warning = SendToMtp(*mtp, job, services.files.HostPath(source), destination, sink))
        return sink.Finish(0, warning);
    }
    sum += step;
    ++done;
    // The last file passes true for `last`, so it shows "100 %".
    sink.SetBar(done, StepText(sum, done == n));
    // Waits 200 ms on this worker thread after each file.
    sink.Pause(kInstallPacingMs);
  }
  if (job.deviceKind == kLegacyPlayer) {
    if (legacySources.empty()) return sink.Finish(0, 0);   // nothing could be handed to the player
    return sink.StartLegacyUploads(std::move(legacySources));
  }
  for (const std::string& source : moved) services.files.DeleteFile(source);
  sink.Finish(1, 0);
}

void DirectUploadWorker(const InstallJob& job, const InstallServices& services, CBulkPlayer& bulk, IInstallSink& sink) {
  const int n = static_cast<int>(job.files.size());
  sink.ResetBar(n);
  if (n == 0) return sink.Finish(0, IDS_ERROR_2005);
  // Unlike InstallWorker, this path makes no MTP, player-kind or room check.
  const std::string inf = services.files.HostPath(CacheFile(services.cacheFolder, job, kFirmwareInfName));
  for (const std::string& entry : job.files) {
    std::string destination;
    if (LookUpDestination(inf, job.section, entry, destination) != Destination::Found)
      return sink.Finish(0, IDS_NO_UPDATE_INFO_FILES);
    // The bar is rescaled to 0..100 for each file, so it starts over at every file.
    sink.ResetBar(100);
    int shown = -1;
    const auto progress = [&sink, &shown](std::uint32_t size, std::uint32_t sent, void*) {
      const int percent = DirectPercent(size, sent);
      // `shown` skips repeats, so the bar changes only when the truncated percentage does. A zero
      // size (-1) is never shown.
      if (percent >= 0 && percent != shown) sink.SetBar(shown = percent, std::to_string(percent) + " %");
      return 0;
    };
    // A file the player did not take ends on the failure page.
    if (bulk.UploadToBulkPlayer(services.files.HostPath(CacheFile(services.cacheFolder, job, entry)), progress,
                                nullptr) != 1)
      return sink.Finish(0, 0);
  }
  sink.Finish(1, 0);
}
