/*
 * Reads a package the user picked from disk. It checks the room for extraction, removes the
 * previous package's files from the cache, extracts this one and requires a "firmware.inf" among
 * the extracted names. It loads that file and lets EvaluateLocalPackage decide, asking the user
 * for a region once if the first verdict asks. Only on acceptance is the decision record written
 * back, forced to a plain firmware update of the player's current mode. Every refusal shows its
 * warning, if any, and returns an empty result.
 */
#include "update/LocalPackage.h"

#include <algorithm>
#include <filesystem>

#include "catalogue/InfFile.h"
#include "catalogue/LocalPackageDecision.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "shell/StringIds.h"
#include "shell/UiPort.h"
#include "shell/UpdateContext.h"
#include "update/FirmwareInfo.h"
#include "update/PackageWorker.h"

namespace {

LocalPackageResult Refuse(IUiPort& ui, int warningId) {
  // Warning 0 refuses without a message.
  if (warningId != 0) ui.ShowWarning(warningId, "");
  return {};
}

// The earlier package's files and its "firmware.inf" go first, so nothing of it is read as this one's.
void ClearEarlierPackage(UpdateContext& ctx, PackageServices& s) {
  DeleteExtractedFiles(s.files, s.cacheFolder, ctx.extractedFileList);
  std::error_code ec;
  std::filesystem::remove(s.files.HostPath(s.cacheFolder + "\\" + kFirmwareInfName), ec);
}

LocalPackageVerdict Evaluate(UpdateContext& ctx, LocalPackageServices& s, const CInfFile& inf) {
  DecisionInput input;
  input.drivePath = ctx.drivePath;
  input.readPlayerFile = s.readPlayerFile;
  // The record is taken once, so the second evaluation, with the region answer, starts from the
  // same state as the first.
  const DecisionRecord start = TakeDecisionRecord(ctx);
  LocalPackageVerdict verdict = EvaluateLocalPackage(inf, start, input);
  if (verdict.outcome == LocalPackageOutcome::Ask) {
    // The user is asked at most once. A verdict that asks again is refused by the caller.
    input.regionAnswer = s.ui.AskRegion(verdict.question);
    verdict = EvaluateLocalPackage(inf, start, input);
  }
  return verdict;
}

}  // namespace

LocalPackageResult ReadLocalPackage(UpdateContext& ctx, LocalPackageServices& s) {
  PackageServices& ps = s.package;
  PackageJob job = TakePackageJob(ctx);
  const std::string package = ps.files.HostPath(ctx.localPackagePath);
  if (auto refused = CheckManualRoom(job, ps, LocalFileSize(package))) return Refuse(s.ui, refused->warning);

  ClearEarlierPackage(ctx, ps);
  const ExtractResult extracted = ExtractToCache(job, ps, package);
  // The list is kept even when extraction fails, so the files already extracted can still be
  // deleted.
  ctx.extractedFileList = job.extractedFileList;   // deleted when the updater closes, whatever the verdict
  if (extracted != ExtractResult::kOk) return Refuse(s.ui, IDS_PACKAGE_INVALID);
  const auto& names = ctx.extractedFileList;
  // SameText allows any case in the member name; ExtractedName then gives the name as it is
  // stored.
  if (std::none_of(names.begin(), names.end(), [](const std::string& n) { return SameText(n, kFirmwareInfName); }))
    return Refuse(s.ui, IDS_SELECT_VALID_FIRMWARE);
  const std::string infName = ExtractedName(names, kFirmwareInfName);

  // The path is recorded before the load, and stays set even when the load fails.
  ctx.headCataloguePath = ps.cacheFolder + "\\" + infName;
  CInfFile inf;
  inf.caseSensitive = 0;
  // An unreadable "firmware.inf" says nothing about the player: never accepted on an earlier verdict.
  if (!inf.Load(ps.files.HostPath(ctx.headCataloguePath))) return Refuse(s.ui, IDS_SELECT_VALID_FIRMWARE);

  LocalPackageVerdict verdict = Evaluate(ctx, s, inf);
  // Every outcome other than Accept is refused with the verdict's warning, where 0 shows nothing.
  if (verdict.outcome != LocalPackageOutcome::Accept) return Refuse(s.ui, verdict.warningId);
  verdict.record.manualPackage = 1;
  verdict.record.operationKind = kFirmwareUpdate;   // the player's own firmware, whatever the catalogue offered
  verdict.record.targetMode = kTargetUnchanged;
  ApplyDecisionRecord(ctx, verdict.record);
  // 1 marks acceptance and comes with the verdict's product image URL.
  return {1, verdict.productImageUrl};
}
