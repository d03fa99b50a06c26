/*
 * Runs the update wizard's steps as terminal commands over one UpdateContext that every step reads
 * and writes. Recognise finds the player, and MatchCatalogue and CheckOffer fill in the offer from
 * the catalogue. Download, Format and Install then act on that offer, each returning an exit
 * status where kExitDone means "go on". The commands chain these steps and stop at the first other
 * status, which becomes the program's exit status. Progress goes to the output stream through
 * CProgressPrinter; questions and messages go through CTerminalUi, whose quiet flag the JSON
 * commands set.
 */
#include "cli/CliSession.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "catalogue/CatalogueCheck.h"
#include "catalogue/CatalogueDecision.h"
#include "catalogue/CatalogueDownload.h"
#include "catalogue/PlayerFiles.h"
#include "catalogue/SideFiles.h"
#include "cli/ExitStatus.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalUi.h"
#include "device/AccessNotice.h"
#include "device/LegacyPlayer.h"
#include "device/Recognition.h"
#include "device/WmdmClient.h"
#include "platform/AsciiText.h"
#include "platform/Platform.h"
#include "shell/OsKind.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "update/ChoiceRules.h"
#include "update/FormatWorker.h"
#include "update/InstallWorker.h"
#include "update/LocalPackage.h"
#include "update/PackageWorker.h"

namespace {

// Formatting reports no total, so its bar counts Progress calls against this fixed number.
constexpr int kFormatSteps = 10;   // the format page's bar

const char* KindName(int kind) {
  switch (kind) {
    case kMassStoragePlayer: return "mass storage";
    case kMtpPlayer: return "MTP";
    case kPfdPlayer: return "MTP (PFD)";
    case kLegacyPlayer: return "legacy";
    default: return "none";
  }
}

// Any verdict other than newer or same, unknown codes included, prints as older.
const char* VerdictName(int verdict) {
  switch (verdict) {
    case kVersionNewer: return "newer";
    case kVersionSame: return "same";
    default: return "older";
  }
}

void NoNotices(unsigned) {}   // no window takes MTP notices: the command checks the player as it goes

class CPackageProgress : public IPackageProgress {
 public:
  explicit CPackageProgress(CProgressPrinter& printer) : printer_(printer) {}
  // Only the byte counts reach the printer; the item name is dropped.
  void Progress(std::uint64_t position, std::uint64_t length, const std::string&) override {
    printer_.Bytes(position, length);
  }
  bool Checkpoint() override { return true; }

 private:
  CProgressPrinter& printer_;
};

class CFormatSink : public IFormatSink {
 public:
  explicit CFormatSink(CProgressPrinter& printer) : printer_(printer) {}
  void ResetBar() override { printer_.Steps(0, kFormatSteps); }
  // count_ keeps rising, but the step shown is capped at kFormatSteps, so the bar stays full once
  // it is reached.
  void Progress() override { printer_.Steps(std::min(++count_, kFormatSteps), kFormatSteps); }
  // Only records the outcome; Format reads both fields after the worker has been joined.
  void Done(bool done, int message) override {
    formatted = done;
    messageId = message;
  }
  bool formatted = false;
  int messageId = 0;

 private:
  CProgressPrinter& printer_;
  int count_ = 0;
};

class CInstallSink : public IInstallSink {
 public:
  CInstallSink(CProgressPrinter& printer, IUiPort& ui) : printer_(printer), ui_(ui) {}
  void ResetBar(int maximum) override {
    total_ = maximum;
    printer_.Steps(0, maximum);
  }
  void SetBar(int position, const std::string&) override { printer_.Steps(position, total_); }
  void Warn(int stringId) override { ui_.ShowWarning(stringId, ""); }
  void Finish(int ok, int warning) override {
    success = ok;
    warningId = warning;
  }
  // A legacy player's files come back as a list instead of being written. success is set to 1 so
  // Install goes on to UploadToLegacyPlayer, whose result then replaces it.
  void StartLegacyUploads(std::vector<std::string> sources) override {
    legacySources = std::move(sources);
    success = 1;
  }
  void Pause(int) override {}   // the wizard's pacing keeps a bar readable; lines need none
  int success = 0;
  int warningId = 0;
  std::vector<std::string> legacySources;

 private:
  CProgressPrinter& printer_;
  IUiPort& ui_;
  int total_ = 0;
};

// The legacy library's update job for each file in turn, on this thread, each
// to the player's start-update answer. 1 when every file was taken.
int UploadToLegacyPlayer(const std::vector<std::string>& sources, CProgressPrinter& printer) {
  const int n = static_cast<int>(sources.size());
  for (int i = 0; i < n; ++i) {
    LegacyUpdateJob job;
    job.imagePath = sources[i];
    COvxWriterPort port;
    RunLegacyUpdateJob(job, port);
    // Stops at the first file whose job does not reach the update-started phase; the files after
    // it are not sent.
    if (job.phase != kLegacyPhaseUpdateStarted) return 0;
    // The bar counts files, not bytes: after the second of three files it shows 2 of 3.
    printer.Steps(i + 1, n);
  }
  return 1;
}

}  // namespace

CCliSession::CCliSession(PlatformContext& platform, CTerminalUi& ui, std::ostream& out, bool terminal)
    : platform_(platform), ui_(ui), out_(out), terminal_(terminal), osKind_(GetOsKind(*platform.os)),
      bulk_(*platform.deviceIo) {
  ctx_.mtpAccess = std::make_shared<CWmdmClient>(*platform.mediaDevices, osKind_);
  // The lambda captures `this`, so the legacy player asks this session's bulk_ for its variant
  // whenever it needs it.
  ctx_.legacyDevice = std::make_shared<CLegacyPlayer>([this] { return bulk_.GetBulkPlayerVariant(); });
  // The MTP client is connected up front only on WinXP, and mtpReady records whether that worked.
  if (osKind_ == WinXP) ctx_.mtpReady = ctx_.mtpAccess->Connect() ? 1 : 0;
}

CCliSession::~CCliSession() {
  // Unpacked files are deleted from the cache folder first. The shared device objects are then
  // released in the body, while bulk_, which the legacy player's callback reaches, still exists.
  DeleteExtractedFiles(*platform_.fileSystem, platform_.CacheFolder(), ctx_.extractedFileList);
  ctx_.legacyDevice.reset();
  ctx_.mtpAccess.reset();
}

// kHelp leaves the switch and falls through to the usage text with kExitDone.
int CCliSession::Run(const CliOptions& options) {
  switch (options.command) {
    case CliCommand::kList: return List(options.json);
    case CliCommand::kCheck: return Check(options.json);
    case CliCommand::kUpdate: return Update(options);
    case CliCommand::kSwitchMode: return SwitchMode(options);
    case CliCommand::kInstallPackage: return InstallPackage(options);
    case CliCommand::kHelp: break;
  }
  out_ << UsageText();
  return kExitDone;
}

// ---- the wizard's steps

// Welcome's Next: the head catalogue, then the player (RecognisePlayer).
int CCliSession::Recognise() {
  // The catalogue is fetched only while its section list is empty, so a second Recognise in the
  // same session reuses it.
  if (ctx_.catalogueSections.empty()) FetchAndListCatalogue(platform_, ctx_);
  RecognitionPorts ports{platform_, ui_, osKind_, bulk_, legacyDirectMode_};
  const RecognitionResult found = IdentifyPlayer(ports, ctx_);
  // A close request during recognition wins over whatever was found.
  if (found == RecognitionResult::Closing || ui_.closeRequested) return kExitCancelled;
  if (found == RecognitionResult::NotFound) return NoPlayer();
  // A K50 recognised in MTP mode gets the steps message and no update.
  if (IsK50InMtpMode(ctx_.deviceKey)) {
    ui_.MessageBox(LoadString(IDS_K50_STEPS), LoadString(IDS_K50_STEPS_CAPTION), MB_OK);
    return kExitNoUpdate;
  }
  return kExitDone;
}

// Nothing recognised: perhaps a player is there that the user may not open.
int CCliSession::NoPlayer() {
  // A non-empty refusal means a player may be present but cannot be opened; that case gets its own
  // exit status. quiet hides the message but not the status.
  if (const std::string refused = NoAccessMessage(platform_); !refused.empty()) {
    if (!ui_.quiet) ui_.MessageBox(refused, "", MB_OK | MB_ICONWARNING);
    return kExitNoAccess;
  }
  if (!ui_.quiet) ui_.MessageBox("No player is connected.\n" + LoadString(IDS_CONNECT_BODY), "", MB_OK);
  return kExitNoPlayer;
}

// The catalogue check as recognition runs it (userRequest 0): a player the catalogue
// knows counts as matched, as the wizard's host records it; side files wait for the user's request.
int CCliSession::MatchCatalogue() {
  CatalogueServices services{platform_, ui_, osKind_, NoNotices, {}};
  const int found = CheckCatalogue(services, ctx_, 0, false);
  // Both flags are set together from one result and are 1 only when the check returned 1. On any
  // other result, the context's failure handling runs before classification.
  ctx_.catalogueMatched = ctx_.devicePresent = found == 1 ? 1 : 0;
  if (found != 1) ctx_.OnCatalogueFailed();
  return ClassifyCheck(found);
}

// The catalogue for the recognised player, as Welcome's Next asks for it.
int CCliSession::CheckOffer() {
  ctx_.ResetFirmwareChoice();
  // Side files are fetched on this thread as the check reports them. The picture is skipped; the
  // later read-me is stored and printed at the end of InstallOffered. Any other read-me is shown
  // as its host path.
  CatalogueServices services{platform_, ui_, osKind_, NoNotices, [this](const SideFileFetch& file) {
    if (file.kind == kSidePicture) return;   // no picture panel
    const auto path = FetchSideFile(platform_, file.url);
    if (!path) return;
    if (file.kind == kSideReadmeLater) HandOnSideFile(platform_, ctx_, file.kind, *path);
    else ui_.MessageBox("Read me: " + platform_.fileSystem->HostPath(*path), "", MB_OK);
  }};
  // The user's request is 1 here, against 0 in MatchCatalogue.
  return ClassifyCheck(CheckCatalogue(services, ctx_, 1, false));
}

int CCliSession::FindOffer() {
  int status = Recognise();
  if (status == kExitDone) status = MatchCatalogue();
  if (status == kExitDone) status = CheckOffer();
  return status;
}

int CCliSession::ClassifyCheck(int found) {
  // Order matters: a close request beats a network failure, which beats an unmatched player. Only
  // a present, matched player with result 1 gives kExitDone.
  if (ui_.closeRequested) return kExitCancelled;
  if (ctx_.networkAvailable == 0) {
    if (!ui_.quiet) ui_.MessageBox(LoadString(IDS_CONNECTION_TITLE), "", MB_OK);
    return kExitServer;
  }
  if (ctx_.devicePresent == 1 && ctx_.catalogueMatched == 1 && found == 1) return kExitDone;
  return kExitNoUpdate;
}

int CCliSession::Download() {
  // A hand-picked package is unpacked from its local path; otherwise the package job's URL is
  // used, or an empty text when it has none.
  const std::string url =
      ctx_.manualPackage == 1 ? ctx_.localPackagePath : PackageUrl(TakePackageJob(ctx_)).value_or("");
  out_ << (ctx_.manualPackage == 1 ? "Unpacking " : "Downloading ") << url << "\n" << std::flush;
  PackageServices services{*platform_.internet, *platform_.volumes, *platform_.fileSystem,
                           platform_.mediaDevices.get(), osKind_, platform_.CacheFolder()};
  PackageOutcome outcome;
  {
    // The printer and its progress adapter live only inside this block, so both are gone before
    // any warning or message is written.
    CProgressPrinter printer(out_, terminal_, "download");
    CPackageProgress progress(printer);
    outcome = RunPackageWorker(ctx_, services, progress);
  }
  if (outcome.warning) ui_.ShowWarning(outcome.warning, "");
  // Only the no-room and server statuses get a message box; a worker warning, if any, was shown
  // just before.
  const int status = ExitForPackageOutcome(outcome);
  if (status == kExitNoRoom) ui_.MessageBox(LoadString(IDS_NO_ROOM_TITLE) + "\n" + LoadString(IDS_NO_ROOM_BODY), "", MB_OK);
  if (status == kExitServer) ui_.MessageBox(LoadString(IDS_CONNECTION_TITLE), "", MB_OK);
  return status;
}

int CCliSession::Format(bool assumeYes) {
  // With --yes only the printed warning title is skipped; Confirm is asked either way and decides.
  if (!assumeYes) out_ << LoadString(IDS_FORMAT_WARNING_TITLE) << "\n" << std::flush;
  if (!ui_.Confirm("Format " + ctx_.modelName + " now? All data on it will be lost.")) return kExitCancelled;
  // A non-zero CheckMediaManager result cancels the format before it starts.
  if (CheckMediaManager(*platform_.windows, ui_)) return kExitCancelled;
  FormatServices services{platform_.formatter.get(), platform_.mediaDevices.get(), osKind_, NoNotices};
  CProgressPrinter printer(out_, terminal_, "format");
  CFormatSink sink(printer);
  CWorkerThread worker;   // FormatWorker paces itself on its thread's stop flag
  // The worker is joined at once, so the references captured by [&] (sink, services, context) stay
  // valid for its whole life.
  worker.Start([&](CWorkerThread& self) { FormatWorker(TakeFormatJob(ctx_), services, sink, self); });
  worker.Join();
  printer.End();
  if (sink.messageId != 0) ui_.MessageBox(LoadString(sink.messageId), "", MB_OK);
  if (sink.formatted) return kExitDone;
  // Only a mass-storage player gets the format-failed warning; every failure still returns
  // kExitFormat.
  if (ctx_.deviceKind == kMassStoragePlayer) ui_.ShowWarning(IDS_FORMAT_FAILED, "");
  return kExitFormat;
}

int CCliSession::Install() {
  InstallServices services{*platform_.fileSystem, platform_.mediaDevices.get(), osKind_, platform_.CacheFolder(),
                           NoNotices, platform_.volumes.get()};
  CProgressPrinter printer(out_, terminal_, "install");
  CInstallSink sink(printer, ui_);
  const InstallJob job = TakeInstallJob(ctx_);
  // A legacy player in direct mode is written by DirectUploadWorker over bulk_; every other player
  // goes through InstallWorker.
  if (ctx_.deviceKind == kLegacyPlayer && legacyDirectMode_ == 1)
    DirectUploadWorker(job, services, bulk_, sink);
  else
    InstallWorker(job, services, sink);
  // Legacy uploads run only after the worker succeeded, and their result replaces success.
  if (sink.success == 1 && !sink.legacySources.empty()) sink.success = UploadToLegacyPlayer(sink.legacySources, printer);
  printer.End();
  // A worker warning is shown even when the install succeeded.
  if (sink.warningId != 0) ui_.ShowWarning(sink.warningId, "");
  if (sink.success != 1) {
    ui_.MessageBox(LoadString(IDS_FAILURE_TITLE), "", MB_OK);
    return kExitInstall;
  }
  return kExitDone;
}

// ---- the commands

namespace {

// Mass-storage players report their drive and its host mount point; others report extraInfo, or
// the device key when extraInfo is empty.
nlohmann::json PlayerJson(PlatformContext& platform, const UpdateContext& ctx) {
  nlohmann::json p{{"kind", KindName(ctx.deviceKind)}, {"model", ctx.modelName}, {"firmware", ctx.currentVersion},
                   {"key", ctx.deviceKey}};
  if (ctx.deviceKind == kMassStoragePlayer) {
    p["drive"] = ctx.drivePath;
    // The trailing backslash makes HostPath map the drive's root folder rather than the bare drive
    // name.
    p["mountPoint"] = platform.fileSystem->HostPath(ctx.drivePath + "\\");
  } else {
    p["device"] = ctx.extraInfo.empty() ? ctx.deviceKey : ctx.extraInfo;
  }
  return p;
}

// Reads back the keys PlayerJson writes: the presence of "drive" chooses between the drive line
// and the device line.
void PrintPlayer(std::ostream& out, const nlohmann::json& p) {
  out << "Player:   " << p["model"].get<std::string>() << " (" << p["kind"].get<std::string>() << ")\n"
      << "Firmware: " << p["firmware"].get<std::string>() << "\n";
  if (p.contains("drive"))
    out << "Drive:    " << p["drive"].get<std::string>() << " (" << p["mountPoint"].get<std::string>() << ")\n";
  else
    out << "Device:   " << p["device"].get<std::string>() << "\n";
}

}  // namespace

int CCliSession::List(bool json) {
  // quiet follows --json, so message boxes do not mix with the JSON document.
  ui_.quiet = json;
  const int status = Recognise();
  nlohmann::json players = nlohmann::json::array();
  if (status == kExitDone) {
    // A drive's firmware version is in its property file, which the catalogue names.
    if (ctx_.deviceKind == kMassStoragePlayer) {
      // Matching runs quiet and the earlier quiet is restored afterwards. After a failed match, a
      // version still at "0.0" is shown as "unknown"; any other version is kept.
      const bool quiet = ui_.quiet;
      ui_.quiet = true;
      if (MatchCatalogue() != kExitDone && ctx_.currentVersion == "0.0") ctx_.currentVersion = "unknown";
      ui_.quiet = quiet;
    }
    players.push_back(PlayerJson(platform_, ctx_));
  }
  // With no player, JSON prints an empty players array and the text form prints nothing; the
  // status tells why.
  if (json) {
    out_ << nlohmann::json{{"players", players}}.dump(2) << "\n";
  } else {
    for (const auto& p : players) PrintPlayer(out_, p);
  }
  return status;
}

int CCliSession::Check(bool json) {
  ui_.quiet = json;
  int status = FindOffer();
  // Text output stops at the first failed step; JSON goes on so the document carries the status
  // and whatever player was found.
  if (status != kExitDone && !json) return status;
  nlohmann::json modes = nlohmann::json::array();
  // The fields are references into ctx_, so the table shows the values CheckOffer has just
  // written.
  const struct {
    int can;
    const char* mode;
    const std::string& version;
    const std::string& url;
  } targets[] = {{ctx_.canSwitchToMsc, "MSC", ctx_.mscVersion, ctx_.toMscUrl},
                 {ctx_.canSwitchToMtp, "MTP", ctx_.mtpVersion, ctx_.toMtpUrl},
                 {ctx_.canSwitchToPfd, "PFD", ctx_.pfdVersion, ctx_.toPfdUrl}};
  // Mode changes and the cross update are listed only when an alternative is offered, and then
  // only the one that operationKind names.
  const bool alternative = AlternativeOffered(ctx_, osKind_);
  if (alternative && ctx_.operationKind == kModeChange)
    for (const auto& t : targets)
      if (t.can == 1) modes.push_back({{"mode", t.mode}, {"version", t.version}, {"package", t.url}});
  nlohmann::json cross = nullptr;
  if (alternative && ctx_.operationKind == kCrossUpdate)
    cross = {{"version", ctx_.crossVersion}, {"package", ctx_.crossUrl}};
  const bool offered = status == kExitDone;
  nlohmann::json doc{{"status", status}};
  // The player is included whenever it was identified, even when no offer followed.
  if (ctx_.identified == 1) doc["player"] = PlayerJson(platform_, ctx_);
  if (offered) {
    doc["verdict"] = VerdictName(ctx_.versionVerdict);
    doc["offeredVersion"] = ctx_.newVersion;
    doc["package"] = ctx_.firmwareUrl;
    doc["update"] = FirstChoiceOffered(ctx_);
    doc["recovery"] = RecoveryOffered(ctx_);
    doc["formatRequired"] = ctx_.burnKeyRequired == 1;
    doc["modeChanges"] = modes;
    doc["crossUpdate"] = cross;
  }
  if (json) {
    out_ << doc.dump(2) << "\n";
    return status;
  }
  PrintPlayer(out_, doc["player"]);
  out_ << "Offered:  " << ctx_.newVersion << " (" << VerdictName(ctx_.versionVerdict) << ": "
       << LoadString(ctx_.versionVerdict == kVersionNewer ? IDS_NEW_FIRMWARE_TITLE : IDS_UP_TO_DATE_TITLE) << ")\n"
       << "Package:  " << ctx_.firmwareUrl << "\n"
       << "Update:   " << (FirstChoiceOffered(ctx_) ? (ctx_.versionVerdict == kVersionNewer ? "offered" : "reinstall offered")
                                                    : "not offered") << "\n"
       << "Recovery: " << (RecoveryOffered(ctx_) ? "offered" : "not offered") << "\n";
  if (ctx_.burnKeyRequired == 1) out_ << "Format:   required before the installation\n";
  for (const auto& m : modes)
    out_ << "Mode:     to " << m["mode"].get<std::string>() << " " << m["version"].get<std::string>() << " ("
         << m["package"].get<std::string>() << ")\n";
  if (!cross.is_null())
    out_ << "Cross-platform update: " << ctx_.crossVersion << " (" << ctx_.crossUrl << ")\n";
  return status;
}

int CCliSession::Update(const CliOptions& options) {
  int status = FindOffer();
  if (status != kExitDone) return status;
  // Page 105's Next, then the choice page's buttons.
  ctx_.operationKind = kFirmwareUpdate;
  ctx_.targetMode = kTargetUnchanged;
  return InstallOffered(options);
}

int CCliSession::InstallOffered(const CliOptions& options) {
  int status = kExitDone;
  out_ << "Player:   " << ctx_.modelName << " (" << KindName(ctx_.deviceKind) << "), firmware " << ctx_.currentVersion
       << "\nOffered:  " << ctx_.newVersion << " (" << VerdictName(ctx_.versionVerdict) << ")\n" << std::flush;
  // Recovery skips the version check and needs only RecoveryOffered.
  if (options.recovery) {
    if (!RecoveryOffered(ctx_)) {
      ui_.MessageBox("Recovery is not offered for this player.", "", MB_OK);
      return kExitNoUpdate;
    }
    ctx_.recoveryChosen = 1;
  } else {
    // Without --reinstall, firmware that is not newer ends with kExitDone and the up-to-date text;
    // nothing is downloaded.
    if (ctx_.versionVerdict != kVersionNewer && !options.reinstall) {
      out_ << LoadString(IDS_UP_TO_DATE_TITLE) << "\n";
      return kExitDone;
    }
    if (!FirstChoiceOffered(ctx_)) {
      ui_.MessageBox("The catalogue does not offer this firmware for installation.", "", MB_OK);
      return kExitNoUpdate;
    }
    ctx_.recoveryChosen = 0;
    if (ctx_.isPmc == 1 && ctx_.manualPackage == 0) {
      // The package address depends on includeFonts: the catalogue is asked again.
      if ((status = CheckOffer()) != kExitDone) return status;
      // CheckOffer resets the firmware choice, so the operation and target that Update set are
      // written again.
      ctx_.operationKind = kFirmwareUpdate;
      ctx_.targetMode = kTargetUnchanged;
    }
  }
  if ((status = Download()) != kExitDone) return status;
  // Format runs only when FormatBeforeInstall says so; options.yes there only skips the printed
  // warning title.
  if (FormatBeforeInstall(ctx_) && (status = Format(options.yes)) != kExitDone) return status;
  if ((status = Install()) != kExitDone) return status;
  out_ << "Updated " << ctx_.modelName << " to v" << ctx_.newVersion << "\n";
  // The post-install read-me is listed before the other one, and empty paths are skipped.
  for (const std::string& path : {ctx_.postReadmePath.get(), ctx_.readmePath.get()})
    if (!path.empty()) out_ << "Read me: " << platform_.fileSystem->HostPath(path) << "\n";
  return kExitDone;
}

// ---- install-package

namespace {

int ExitForRefusedPackage(int warningId) {
  switch (warningId) {
    case 0:   // the drive gives no free-space figure
    case IDS_NO_SPACE: return kExitNoRoom;
    case IDS_MTP_INIT_FAILED: return kExitNoPlayer;
    case IDS_NO_UPDATE_INFO: return kExitNoUpdate;
    default: return kExitPackage;
  }
}

}  // namespace

// The manual update pages: the package picked (115), what it offers (116).
int CCliSession::InstallPackage(const CliOptions& options) {
  int status = Recognise();
  if (status != kExitDone) return status;
  std::error_code ec;
  // absolute and is_regular_file report errors through ec instead of throwing; an error or a
  // non-regular file such as a directory ends as a usage error.
  const std::filesystem::path file = std::filesystem::absolute(options.packageFile, ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) {
    ui_.MessageBox("No such package file: " + options.packageFile, "", MB_OK);
    return kExitUsage;
  }
  ctx_.localPackagePath = file.string();
  PackageServices package{*platform_.internet, *platform_.volumes, *platform_.fileSystem,
                          platform_.mediaDevices.get(), osKind_, platform_.CacheFolder()};
  LocalPackageServices services{package, ui_, PlayerFilesOn(*platform_.fileSystem)};
  // lastWarning is cleared so that the value read after a refusal comes from this package; a
  // refusal with no warning maps to kExitNoRoom.
  ui_.lastWarning = 0;
  if (ReadLocalPackage(ctx_, services).accepted != 1) return ExitForRefusedPackage(ui_.lastWarning);
  // An accepted package older than the player's firmware stops here. The same version goes on, but
  // InstallOffered still needs --reinstall for it.
  if (ctx_.versionVerdict == kVersionOlder) {
    ui_.ShowWarning(IDS_OLD_FIRMWARE, "");
    return kExitNoUpdate;
  }
  return InstallOffered(options);
}

// ---- switch-mode

namespace {

// Any word other than msc or mtp means PFD; ParseArguments has already limited the words to the
// three modes.
TargetMode TargetOfWord(const std::string& mode) {
  if (mode == "msc") return kTargetMsc;
  if (mode == "mtp") return kTargetMtp;
  return kTargetPfd;
}

// Whether the record offers a change to `target`: a mode change with its
// section, or the cross-platform update to the other platform.
bool ChangeOffered(const UpdateContext& ctx, TargetMode target) {
  // A cross update offers exactly its own target. Otherwise flags is indexed by the target's
  // value, and its first slot holds 0.
  if (ctx.operationKind == kCrossUpdate) return ctx.targetMode == target;
  const int flags[] = {0, ctx.canSwitchToMsc, ctx.canSwitchToMtp, ctx.canSwitchToPfd};
  return ctx.operationKind == kModeChange && flags[target] == 1;
}

}  // namespace

int CCliSession::SwitchMode(const CliOptions& options) {
  int status = FindOffer();
  if (status != kExitDone) return status;
  const TargetMode target = TargetOfWord(options.mode);
  // Both the general alternative check and the check for this target must pass.
  if (!AlternativeOffered(ctx_, osKind_) || !ChangeOffered(ctx_, target)) {
    ui_.MessageBox("The catalogue offers " + ctx_.modelName + " no change to " + options.mode + ".", "", MB_OK);
    return kExitNoUpdate;
  }
  ctx_.targetMode = target;
  const ModeTarget to = ModeTargetOf(ctx_);
  out_ << "Player:   " << ctx_.modelName << " (" << KindName(ctx_.deviceKind) << "), firmware " << ctx_.currentVersion
       << "\nChange to: " << to.name << " v" << to.version << "\n";
  // The warning page: its text, and the statement the user must accept.
  const int warning = target == kTargetPfd   ? IDS_PFD_WARNING_BODY
                      : target == kTargetMtp ? IDS_TO_MTP_BODY
                                             : IDS_TO_MSC_BODY;
  // --yes suppresses only the warning text; the risk statement, trimmed of surrounding whitespace,
  // still goes to Confirm.
  if (!options.yes) out_ << LoadString(warning) << "\n" << std::flush;
  if (!ui_.Confirm(Trim(LoadString(IDS_RISK_STATEMENT), " \t\r\n"))) return kExitCancelled;
  ctx_.recoveryChosen = 1;   // a change always formats the player
  if ((status = Download()) != kExitDone) return status;
  // Unlike InstallOffered, this path always formats, right after the download.
  if ((status = Format(options.yes)) != kExitDone) return status;
  if ((status = Install()) != kExitDone) return status;
  out_ << "Changed " << ctx_.modelName << " to " << to.name << " v" << to.version << "\n";
  return kExitDone;
}
