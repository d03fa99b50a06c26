/*
 * Checks the head catalogue for the connected player and acts on the verdict. The catalogue is
 * opened first so its length is known, the player or drive is checked for room, and the body is
 * saved to the cache folder. The saved file is then loaded as an INF file and passed to
 * DecideUpdate. If DecideUpdate asks a region question, it runs a second time with the answer. The
 * resulting record is written back to the context, followed by side-file fetches, warnings, a
 * notice page and possibly the found-device page. Only network failures warn and clear
 * networkAvailable.
 */
#include "catalogue/CatalogueCheck.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>

#include "catalogue/CatalogueDecision.h"
#include "catalogue/CatalogueDownload.h"
#include "catalogue/InfFile.h"
#include "catalogue/PlayerFiles.h"
#include "device/WmdmClient.h"
#include "platform/Platform.h"
#include "shell/AppServices.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdateContext.h"

namespace {

// Saved and Failed end quietly; only NetworkError warns the user and clears networkAvailable.
enum class Fetch { Saved, Failed, NetworkError };
constexpr std::uint64_t kMegabyte = 1024 * 1024;

// Opens its own MTP client to measure the player. For example, 2048 free KB is 2,097,152 bytes, so
// a 3 MB catalogue fails with the no-space warning.
bool MtpRoom(CatalogueServices& s, UpdateContext& ctx, std::uint64_t length) {
  CWmdmClient client(*s.platform.mediaDevices, s.osKind);
  client.SetNoticeTarget(s.notices);
  if (!client.Connect()) {
    s.ui.ShowWarning(IDS_MTP_INIT_FAILED, ctx.deviceKey);
    return false;
  }
  std::string canonical, model, version, versionText, detail;
  std::int32_t dash = 0;
  std::uint32_t totalKb = 0, freeKb = 0;
  // A player that cannot be found or measured counts as one without room: the user is told.
  if (client.FindPlayer(canonical, model, version, versionText, detail, dash, ctx.catalogueSections) == 1)
    client.GetStorageSizes(totalKb, freeKb);
  ctx.memorySize = std::to_string(totalKb / 1024);
  if (std::uint64_t{freeKb} * 1024 < length) {
    s.ui.ShowWarning(IDS_NO_SPACE, ctx.deviceKey);
    return false;
  }
  return true;
}

bool DriveRoom(CatalogueServices& s, UpdateContext& ctx, std::uint64_t length) {
  const auto space = s.platform.volumes->GetDiskSpace(DriveLetterOf(ctx.drivePath));
  if (space) ctx.memorySize = std::to_string(space->totalBytes / kMegabyte);
  // With no disk-space answer or zero free bytes, the check fails without a warning; memorySize is
  // left as it was when space is unknown.
  if (!space || space->freeBytes == 0) return false;
  if (space->freeBytes < length) {
    s.ui.ShowWarning(IDS_NO_SPACE, ctx.deviceKey);
    return false;
  }
  return true;
}

bool RoomForCatalogue(CatalogueServices& s, UpdateContext& ctx, std::uint64_t length) {
  if (IsMtpKind(ctx.deviceKind)) return MtpRoom(s, ctx, length);
  if (ctx.deviceKind == kMassStoragePlayer) return DriveRoom(s, ctx, length);
  // Other device kinds are not measured.
  return true;
}

// False only for a network failure; a half-written catalogue is removed, so
// an older copy is never read as if it were this one.
bool SaveBody(IInternetFile& remote, const std::string& hostPath) {
  // Removed before opening, so even an open that fails leaves no earlier copy at this path.
  std::remove(hostPath.c_str());
  std::ofstream local(hostPath, std::ios::binary | std::ios::trunc);
  char block[kTransferBlock];
  try {
    while (std::size_t n = remote.Read(block, sizeof block))
      if (local) local.write(block, static_cast<std::streamsize>(n));
  } catch (const InternetError&) {
    local.close();
    std::remove(hostPath.c_str());
    return false;
  }
  return true;
}

// The catalogue's length first, the room for it, then the body.
Fetch OpenAndSave(CatalogueServices& s, UpdateContext& ctx) {
  std::unique_ptr<IInternetFile> remote;
  try {
    remote = s.platform.internet->OpenUrl(HeadCatalogueAddress());
  } catch (const InternetError&) {
    return Fetch::NetworkError;
  }
  if (!remote) return Fetch::Failed;
  // An unknown length counts as 0, which passes every room check except a drive with no free
  // bytes.
  if (!RoomForCatalogue(s, ctx, remote->Length().value_or(0))) return Fetch::Failed;
  const std::string local = s.platform.CacheFolder() + "\\" + kHeadCatalogueFile;
  // HostPath turns the cache path, built with a backslash, into the path the file system opens.
  if (!SaveBody(*remote, s.platform.fileSystem->HostPath(local))) return Fetch::NetworkError;
  ctx.headCataloguePath = local;
  return Fetch::Saved;
}

bool FetchCatalogue(CatalogueServices& s, UpdateContext& ctx) {
  // Set first and cleared only on a network error, so a lack of room or a missing catalogue still
  // counts as network available.
  ctx.networkAvailable = 1;
  const Fetch result = OpenAndSave(s, ctx);
  if (result == Fetch::NetworkError) {
    s.ui.ShowWarning(IDS_NETWORK, ctx.deviceKey);
    ctx.networkAvailable = 0;
  }
  return result == Fetch::Saved;
}

void ShowDecisionWarning(IUiPort& ui, const Decision& d) {
  if (d.warningId == 0) return;
  if (d.plainWarning)
    ui.MessageBox(LoadString(d.warningId) + "\n\nID = " + d.warningCode, LoadString(IDS_WARNING_CAPTION),
                  MB_OK | MB_ICONWARNING);
  else
    ui.ShowWarning(d.warningId, d.warningCode);
}

}  // namespace

int CheckCatalogue(CatalogueServices& s, UpdateContext& ctx, int userRequest, bool onConnectPage) {
  if (ctx.devicePresent == 0) return 0;
  if (!FetchCatalogue(s, ctx)) return 0;
  CInfFile catalogue;
  // Keys in the catalogue are matched without regard to case.
  catalogue.caseSensitive = 0;
  if (!catalogue.Load(s.platform.fileSystem->HostPath(ctx.headCataloguePath))) return 0;

  DecisionInput input{userRequest, onConnectPage, GetUpdaterTitle(*s.platform.fileVersion, 0),
                      LoadString(IDS_LANGUAGE_CODE), ctx.drivePath, PlayerFilesOn(*s.platform.fileSystem), {}};
  // Taken once so that the second run, with the region answer, starts from the same record as the
  // first.
  const DecisionRecord start = TakeDecisionRecord(ctx);
  Decision d = DecideUpdate(catalogue, start, input);
  if (d.outcome == DecisionOutcome::Ask) {
    input.regionAnswer = s.ui.AskRegion(d.question);
    d = DecideUpdate(catalogue, start, input);
  }
  ApplyDecisionRecord(ctx, d.record);
  // Side files are fetched only when the caller supplied a fetcher; otherwise they are skipped.
  if (s.fetchSideFile)
    for (const SideFileFetch& file : d.sideFiles) s.fetchSideFile(file);
  ShowDecisionWarning(s.ui, d);
  if (!d.noticePage.empty()) OpenWebAddress(*s.platform.shell, d.noticePage);
  if (d.outcome == DecisionOutcome::Offer && onConnectPage) s.ui.ShowPage(IDD_FOUND_DEVICE);
  // Offer and Wait give 1; every other outcome, like every early return above, gives 0.
  return d.outcome == DecisionOutcome::Offer || d.outcome == DecisionOutcome::Wait ? 1 : 0;
}
