/*
 * Decides what the updater offers the recognised player from the loaded head catalogue, working on
 * a detached copy of the update record's fields. TakeDecisionRecord copies those fields out of
 * UpdateContext, DecideUpdate runs one CDecision over the copy, and ApplyDecisionRecord writes it
 * back. Run takes fixed steps in order: ENV and expiry, the base section, the firmware section
 * name by device kind, mode changes or the cross update, an intermediate step, the firmware,
 * read-me files and button states. Each step reads catalogue keys into rec_ and extends section_,
 * and the run ends by moving result_ out through Stop, End or Ask.
 */
#include "catalogue/CatalogueDecision.h"

#include <string>
#include <vector>

#include "catalogue/InfFile.h"
#include "catalogue/PlayerFiles.h"
#include "catalogue/SideFiles.h"
#include "catalogue/VersionRules.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/UpdateContext.h"

namespace {

// Every field of the record beside its field in the update record.
template <class Record, class Context, class Fn>
void EachField(Record& r, Context& c, Fn f) {
  // Each pair is listed once, so TakeDecisionRecord and ApplyDecisionRecord copy the same set of
  // fields in opposite directions; a DecisionRecord field left out here is neither filled from the
  // context nor written back.
  f(r.deviceKind, c.deviceKind); f(r.deviceKey, c.deviceKey); f(r.modelName, c.modelName);
  f(r.extraInfo, c.extraInfo); f(r.memorySize, c.memorySize); f(r.currentVersion, c.currentVersion);
  f(r.firmwareLanguage, c.firmwareLanguage); f(r.firmwareMode, c.firmwareMode); f(r.tuner, c.tuner);
  f(r.burnFlag, c.burnFlag); f(r.mtpRegionKnown, c.mtpRegionKnown); f(r.includeFonts, c.includeFonts);
  f(r.manualPackage, c.manualPackage); f(r.versionOnDevice, c.versionOnDevice); f(r.isPmc, c.isPmc);
  f(r.supportMailUrl, c.supportMailUrl); f(r.supportWebUrl, c.supportWebUrl);
  f(r.updaterExpired, c.updaterExpired); f(r.catalogueMatched, c.catalogueMatched);
  f(r.infSectionName, c.infSectionName); f(r.newVersion, c.newVersion); f(r.crossVersion, c.crossVersion);
  f(r.firmwareUrl, c.firmwareUrl); f(r.crossUrl, c.crossUrl); f(r.versionVerdict, c.versionVerdict);
  f(r.burnKeyRequired, c.burnKeyRequired); f(r.operationKind, c.operationKind);
  f(r.targetMode, c.targetMode); f(r.canSwitchToMsc, c.canSwitchToMsc);
  f(r.canSwitchToMtp, c.canSwitchToMtp); f(r.canSwitchToPfd, c.canSwitchToPfd);
  f(r.mscVersion, c.mscVersion); f(r.mtpVersion, c.mtpVersion); f(r.pfdVersion, c.pfdVersion);
  f(r.toMscUrl, c.toMscUrl); f(r.toMtpUrl, c.toMtpUrl); f(r.toPfdUrl, c.toPfdUrl);
  f(r.crossButtonState, c.crossButtonState); f(r.recoveryDisabled, c.recoveryDisabled);
  f(r.reinstallDisabled, c.reinstallDisabled);
}

// One run of the decision; each step a member, in the order of the rules.
class CDecision {
 public:
  // The record is taken by value and moved into result_, so the run edits its own copy; catalogue
  // and input are held by reference and must outlive the run.
  CDecision(const CInfFile& catalogue, DecisionRecord record, const DecisionInput& input)
      : catalogue_(catalogue), input_(input) {
    result_.record = std::move(record);
  }
  Decision Run();

 private:
  // ENV.
  void ReadEnvironment();
  bool UpdaterExpired();
  // Section name.
  bool FindBaseSection();
  void ReadBaseKeys();
  bool NameMtpSection();   // false: the question must be asked first
  bool NameMassStorageSection();
  // Offer.
  void ReadModeChanges();
  void ReadCrossUpdate();
  bool CrossSizeAllowed();
  void ApplyStepByStep();
  bool ReadFirmware();
  void FetchReadmes();
  std::string ReadmeAddress(const std::string& base);
  void ReadButtonStates();

  bool Get(const std::string& section, const char* key, std::string& value) const {
    return catalogue_.GetValue(section, key, value);
  }
  bool Has(const std::string& section) const { return catalogue_.FindSection(section) >= 0; }
  // Moving result_ out leaves it emptied, so each CDecision yields one Decision; Stop() with no
  // arguments gives no warning.
  Decision Stop(int warningId = 0, const std::string& code = "", bool plain = false) {
    result_.outcome = DecisionOutcome::Stop;
    result_.warningId = warningId;
    result_.warningCode = code;
    result_.plainWarning = plain;
    return std::move(result_);
  }
  Decision End(DecisionOutcome outcome) {
    result_.outcome = outcome;
    return std::move(result_);
  }
  Decision Ask(int question) {
    result_.question = question;
    return End(DecisionOutcome::Ask);
  }
  void FetchSideFile(const std::string& url, int kind, const std::string& section) {
    result_.sideFiles.push_back({url, kind, section});
  }

  const CInfFile& catalogue_;
  const DecisionInput& input_;
  Decision result_;
  // Declared after result_, so it binds to the already constructed record inside the result that
  // is returned.
  DecisionRecord& rec_ = result_.record;
  std::string section_;
  std::string regionSuffix_;
  bool appendMemorySize_ = false;   // decided on the measured size, before the property file's SPACE
};

Decision CDecision::Run() {
  ReadEnvironment();
  if (UpdaterExpired()) return Stop();
  if (!FindBaseSection()) return Stop(IDS_NOT_SUPPORTED, rec_.deviceKey, true);
  ReadBaseKeys();
  if (IsMtpKind(rec_.deviceKind)) {
    // Recognition alone never asks the region question for an MTP player; it waits until the user
    // asks or the connect page is shown.
    if (input_.userRequest == 0 && !input_.onConnectPage) return End(DecisionOutcome::Wait);
    if (!NameMtpSection()) return Ask(IDD_J40_REGION);
  } else if (rec_.deviceKind == kMassStoragePlayer) {
    // The firmware file gave no language or mode, so the answer becomes the language and the mode
    // is fixed at "MT"; e.g. answer "EN" names section key_EN_MT.
    if (rec_.versionOnDevice == 1 && (rec_.firmwareLanguage.empty() || rec_.firmwareMode.empty())) {
      if (!input_.regionAnswer) return Ask(IDD_K50_REGION);
      rec_.firmwareLanguage = *input_.regionAnswer;
      rec_.firmwareMode = "MT";
    }
    if (!NameMassStorageSection()) return Stop(IDS_NO_UPDATE_INFO, section_);
  }
  // Added after naming, so key X, language EN, mode MT, tuner T and memory size 4GB give
  // X_EN_MT_T_4GB.
  if (appendMemorySize_) section_ += "_" + rec_.memorySize;
  if (std::string name; Get(section_, "SET_MODEL_NAME", name) && !name.empty()) rec_.modelName = name;
  ReadModeChanges();
  // ReadModeChanges has already run on this name; a missing section leaves every Get there
  // failing, so nothing is offered.
  if (!Has(section_)) return Stop(IDS_NOT_SUPPORTED, section_, true);
  ApplyStepByStep();
  if (!ReadFirmware()) return Stop(IDS_NO_UPDATE_INFO, section_);
  FetchReadmes();
  Get(section_, "FIRMWARE_NOTICE_WEBPAGE", result_.noticePage);
  ReadButtonStates();
  // Set only on the offer path; every earlier return leaves the name as it came from the context.
  rec_.infSectionName = section_;
  return End(DecisionOutcome::Offer);
}

// ---- ENV: support addresses and the updater's own expiry.

void CDecision::ReadEnvironment() {
  if (!Has("ENV")) return;
  Get("ENV", "ENV_CS_EMAIL", rec_.supportMailUrl);
  Get("ENV", "ENV_URL_DOWNLOAD", rec_.supportWebUrl);
}

bool CDecision::UpdaterExpired() {
  // Cleared first so an earlier 1 from the context does not survive a run where no item matches.
  rec_.updaterExpired = 0;
  std::string list;
  if (!Get("ENV", "EXPIRE_VERSION", list)) return false;
  const std::vector<std::string> items = SplitCatalogueList(list);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // An updater without a version note must not match an empty item.
    if (items[i].empty() || !SameText(items[i], input_.updaterVersion)) continue;
    if (std::string readme; Get("ENV", "EXPIRE_README", readme)) {
      // Only the last item's read-me gets the language and extension, lower-cased: "Exp", "en" and
      // ".htm" give "exp_en.htm"; readmes for other items keep the name as given.
      if (i + 1 == items.size()) {
        std::string ext;
        Get("ENV", "EXPIRE_README_EXT", ext);
        readme = Lower(readme + "_" + input_.languageCode + ext);
      }
      FetchSideFile(readme, kSideExpiryReadme, "ENV");
    }
    rec_.updaterExpired = 1;
    // Run stops with no warning once the updater's version is listed.
    return true;
  }
  return false;
}

// ---- The player's base section and the name of its firmware section.

bool CDecision::FindBaseSection() {
  // The model name is the fallback section; when it matches it replaces deviceKey for every later
  // lookup and for the record written back.
  if (!Has(rec_.deviceKey)) {
    if (!Has(rec_.modelName)) {
      // Only cleared here; this routine never sets it to 1.
      rec_.catalogueMatched = 0;
      return false;
    }
    rec_.deviceKey = rec_.modelName;
  }
  section_ = rec_.deviceKey;
  return true;
}

void CDecision::ReadBaseKeys() {
  const std::string& key = rec_.deviceKey;
  // The picture is queued only for a non-manual package and only when the user asked or the
  // connect page is shown.
  if (std::string url; Get(key, "PRODUCT_IMAGE_URL", url) && rec_.manualPackage == 0 &&
                       (input_.userRequest == 1 || input_.onConnectPage))
    FetchSideFile(url, kSidePicture, key);
  if (std::string pmc; Get(key, "ISPMC", pmc) && SameText(pmc, "Yes")) rec_.isPmc = 1;
  std::string position;
  const bool hasPosition = Get(key, "SET_PROPERTY_FILE_POSITION", position);
  // A mass-storage player without the position key still takes this branch, so its region suffix
  // stays empty.
  if (hasPosition || rec_.deviceKind == kMassStoragePlayer) {
    if (IsK50Family(key)) {
      rec_.versionOnDevice = 1;
      // Read here: naming the section needs the file's language and mode.
      if (!position.empty()) ReadK50FirmwareFile(input_, position, rec_);
    }
  } else {
    // Only this branch fills the suffix that NameMtpSection appends.
    regionSuffix_ = rec_.extraInfo;
  }
  // Measured against the memory size before any property file runs.
  if (std::string sizes; Get(key, "ADD_MEMORYSIZE_TO_STRSECTION", sizes))
    appendMemorySize_ = ContainsText(SplitCatalogueList(sizes), rec_.memorySize);
}

bool CDecision::NameMtpSection() {
  std::string distinct;
  const bool hasDistinct = Get(rec_.deviceKey, "DISTINCT_REIGION", distinct);
  // Without DISTINCT_REIGION, or with the region known, the name is key plus suffix; an empty
  // suffix falls back to DEFAULT_EXTRAINFO, so key J40 and default US give J40_US.
  if (!hasDistinct || rec_.mtpRegionKnown == 1) {
    if (regionSuffix_.empty()) Get(rec_.deviceKey, "DEFAULT_EXTRAINFO", regionSuffix_);
    section_ = rec_.deviceKey + "_" + regionSuffix_;
    return true;
  }
  section_ = rec_.deviceKey;
  // Any value other than "yes" keeps the bare key; "yes" needs the answer to the region dialog.
  if (!SameText(distinct, "yes")) return true;
  if (!input_.regionAnswer) return false;
  section_ += "_" + *input_.regionAnswer;
  return true;
}

bool CDecision::NameMassStorageSection() {
  const std::string& key = rec_.deviceKey;
  if (rec_.versionOnDevice == 1) {
    section_ = key + "_" + rec_.firmwareLanguage + "_" + rec_.firmwareMode;
    return true;
  }
  std::string position, property;
  Get(key, "SET_PROPERTY_FILE_POSITION", position);
  Get(key, "SET_PROPERTY_SECTION", property);
  // The property file supplies language, mode and tuner; a missing section there stops the run
  // with the no-update warning.
  if (ReadPropertyFile(input_, position, property, true, rec_) == PropertyFile::kNoSection) return false;
  section_ = key + "_" + rec_.firmwareLanguage + "_" + rec_.firmwareMode + "_" + rec_.tuner;
  return true;
}

// ---- Mode changes and the cross-platform update.

void CDecision::ReadModeChanges() {
  rec_.canSwitchToMsc = rec_.canSwitchToMtp = rec_.canSwitchToPfd = 0;
  rec_.operationKind = kFirmwareUpdate;
  std::string pairs;
  // Without ENABLE_SWITCHING_TYPE only the cross update is considered; with it the cross update is
  // never read, even when no pair matches.
  if (!Get(section_, "ENABLE_SWITCHING_TYPE", pairs)) return ReadCrossUpdate();
  struct Switch {
    int kind;
    const char* source;
    const char* target;
    const char* suffix;
    int DecisionRecord::*flag;
    std::string DecisionRecord::*version;
    std::string DecisionRecord::*url;
  };
  using R = DecisionRecord;
  // Member pointers let one loop fill the flag, version and URL of whichever target a row names.
  static const Switch kSwitches[] = {
      {kMassStoragePlayer, "msc", "mtp", "_TOMTP", &R::canSwitchToMtp, &R::mtpVersion, &R::toMtpUrl},
      {kMassStoragePlayer, "msc", "pfd", "_TOPFD", &R::canSwitchToPfd, &R::pfdVersion, &R::toPfdUrl},
      {kMtpPlayer, "mtp", "msc", "_TOMSC", &R::canSwitchToMsc, &R::mscVersion, &R::toMscUrl},
      {kMtpPlayer, "mtp", "pfd", "_TOPFD", &R::canSwitchToPfd, &R::pfdVersion, &R::toPfdUrl},
      {kPfdPlayer, "pfd", "msc", "_TOMSC", &R::canSwitchToMsc, &R::mscVersion, &R::toMscUrl},
      {kPfdPlayer, "pfd", "mtp", "_TOMTP", &R::canSwitchToMtp, &R::mtpVersion, &R::toMtpUrl},
  };
  for (const std::string& item : SplitCatalogueList(pairs)) {
    const auto arrow = item.find("->");
    // Items without "->" are skipped silently.
    if (arrow == std::string::npos) continue;
    const std::string source = Trim(item.substr(0, arrow));
    const std::string target = Trim(item.substr(arrow + 2));
    for (const Switch& s : kSwitches) {
      const std::string suffixed = section_ + s.suffix;
      // A row applies only for the player's own kind and an existing suffixed section: an MSC
      // player on X_EN_MT_T with "msc -> mtp" needs [X_EN_MT_T_TOMTP].
      if (s.kind != rec_.deviceKind || !SameText(source, s.source) || !SameText(target, s.target) || !Has(suffixed))
        continue;
      rec_.*s.flag = 1;
      Get(suffixed, "FIRMWARE_VERSION", rec_.*s.version);
      Get(suffixed, "FIRMWARE_URL", rec_.*s.url);
    }
  }
  // The offer is what brings the mode-change button and page 143.
  if (rec_.canSwitchToMsc || rec_.canSwitchToMtp || rec_.canSwitchToPfd) rec_.operationKind = kModeChange;
}

bool CDecision::CrossSizeAllowed() {
  std::string sizes, range;
  if (Get(rec_.deviceKey, "SET_CROSS_ALLOWMEMORYSIZE", sizes)) {
    if (ContainsText(SplitCatalogueList(sizes), rec_.memorySize)) return true;
    // A size missing from the allow list can still pass by the range rule.
    return SizeAllowedByRange(catalogue_, rec_.deviceKey, rec_.memorySize) == 1;
  }
  // With neither key the cross update is allowed for every size.
  if (!Get(rec_.deviceKey, "SET_CROSS_ALLOWMEMORYRANGE", range)) return true;
  return SizeAllowedByRange(catalogue_, rec_.deviceKey, rec_.memorySize) == 1;
}

void CDecision::ReadCrossUpdate() {
  const std::string cross = section_ + "_CROSS";
  if (!Has(cross)) return;
  if (!CrossSizeAllowed()) {
    // A refused size keeps the plain firmware update and leaves the target unchanged.
    rec_.operationKind = kFirmwareUpdate;
    rec_.targetMode = kTargetUnchanged;
    return;
  }
  const char* key = nullptr;
  TargetMode target = kTargetUnchanged;
  // For a mass-storage player, burnFlag "1" picks the no-burn file; only kMtpPlayer has an MTP
  // key, so other kinds get no cross update.
  if (rec_.deviceKind == kMassStoragePlayer)
    key = rec_.burnFlag == "1" ? "NO_NEEDBURN_CROSSFILE_URL" : "NEEDBURN_CROSSFILE_URL", target = kTargetMtp;
  else if (rec_.deviceKind == kMtpPlayer)
    key = "NO_NEEDBURN_CROSSFILE_URL", target = kTargetMsc;
  // A missing URL changes nothing, leaving the reset kind from ReadModeChanges.
  if (key == nullptr || !Get(cross, key, rec_.crossUrl)) return;
  rec_.operationKind = kCrossUpdate;
  rec_.targetMode = target;
  Get(cross, "CROSS_VERSION", rec_.crossVersion);
}

// ---- Intermediate firmware and the firmware of the section.

void CDecision::ApplyStepByStep() {
  std::string list;
  if (!Get(rec_.deviceKey, "NEED_STEPBYSTEP", list)) return;
  const std::vector<std::string> items = SplitCatalogueList(list);
  if (items.empty()) return;
  std::string step;
  // Of all items but the last, the last one for which CompareVersion gives 2 wins; the final item
  // is tried only when none did. With "1.1;1.2;1.3" giving 2 for 1.1 and 1.2, the section gains
  // "_1.2".
  for (std::size_t i = 0; i + 1 < items.size(); ++i)
    if (CompareVersion(items[i], rec_.currentVersion) == 2) step = items[i];
  if (step.empty() && CompareVersion(items.back(), rec_.currentVersion) == 2) step = items.back();
  // The stepped section is not checked for existence; ReadFirmware fails on it when
  // FIRMWARE_VERSION is missing.
  if (!step.empty()) section_ += "_" + step;
}

bool CDecision::ReadFirmware() {
  if (!Get(section_, "FIRMWARE_VERSION", rec_.newVersion)) return false;
  // Computed before the player match, so a refused section still leaves a verdict in the record.
  rec_.versionVerdict = CompareVersion(rec_.newVersion, rec_.currentVersion);
  if (!FirmwareMatchesPlayer(catalogue_, section_, rec_)) return false;
  std::string url;
  // With fonts requested there is no fall-back to the plain firmware URL.
  if (!Get(section_, rec_.includeFonts == 1 ? "FIRMWARE_WITH_FONT_URL" : "FIRMWARE_URL", url)) return false;
  rec_.firmwareUrl = url;
  // Read again on the final section, which may be the step section, overriding the earlier name.
  if (std::string name; Get(section_, "SET_MODEL_NAME", name) && !name.empty()) rec_.modelName = name;
  if (std::string until; Get(section_, "REQUIRE_BURNKEY_UNTIL", until))
    rec_.burnKeyRequired = BurnKeyRequired(until, rec_.currentVersion);
  return true;
}

// ---- Read-me files and button states.

std::string CDecision::ReadmeAddress(const std::string& base) {
  std::string ext, basis, language;
  Get(section_, "FIRMWARE_README_EXT", ext);
  // The player's own language is used only when the basis says "Firmware_Language"; the extraInfo
  // fall-back takes its last three characters, or all of a shorter one.
  if (!Get(section_, "FIRMWARE_README_BASIS_LANG", basis) || !SameText(basis, "Firmware_Language"))
    language = input_.languageCode;
  else if (!rec_.firmwareLanguage.empty())
    language = rec_.firmwareLanguage;
  else if (!rec_.extraInfo.empty())
    language = rec_.extraInfo.substr(rec_.extraInfo.size() < 3 ? 0 : rec_.extraInfo.size() - 3);
  else
    return base;
  // "Note", "en" and ".txt" give "note_en.txt".
  return Lower(base + "_" + language + ext);
}

void CDecision::FetchReadmes() {
  // Queued after any expiry read-me or picture, pre before post, in the order the caller starts
  // them.
  if (std::string pre; Get(section_, "FIRMWARE_README_PRE", pre))
    FetchSideFile(ReadmeAddress(pre), kSideReadmeNow, section_);
  if (std::string post; Get(section_, "FIRMWARE_README_POST", post))
    FetchSideFile(ReadmeAddress(post), kSideReadmeLater, section_);
}

void CDecision::ReadButtonStates() {
  std::string state;
  if (Get(section_, "CROSS_BUTTONSTATE", state))
    rec_.crossButtonState = SameText(state, "disable") ? 1 : SameText(state, "hide") ? 2 : rec_.crossButtonState;
  // These flags are only ever set here, never cleared, so a 1 from the context stays.
  if (Get(section_, "RECOVERY_BUTTONSTATE", state) && SameText(state, "disable")) rec_.recoveryDisabled = 1;
  if (Get(section_, "REINSTALL_BUTTONSTATE", state) && SameText(state, "disable")) rec_.reinstallDisabled = 1;
}

}  // namespace

Decision DecideUpdate(const CInfFile& catalogue, DecisionRecord record, const DecisionInput& input) {
  // The temporary holds the references only for this call.
  return CDecision(catalogue, std::move(record), input).Run();
}

DecisionRecord TakeDecisionRecord(const UpdateContext& ctx) {
  DecisionRecord record;
  EachField(record, ctx, [](auto& r, const auto& c) { r = c; });
  return record;
}

void ApplyDecisionRecord(UpdateContext& ctx, const DecisionRecord& record) {
  EachField(record, ctx, [](const auto& r, auto& c) { c = r; });
}
