/*
 * Checks a firmware package the user picked on disk against the recognised player, using the
 * package's INF in place of the head catalogue. Run finds the base section, reads player data,
 * names the firmware section and reads its firmware, ending as Accept, Ask with a region dialog,
 * or Refuse with a warning. Unlike the catalogue decision it reads no ENV, mode changes, cross
 * update, intermediate step or read-me files, and it reports the product image address instead of
 * queuing a side file.
 */
#include "catalogue/LocalPackageDecision.h"

#include "catalogue/InfFile.h"
#include "catalogue/PlayerFiles.h"
#include "catalogue/VersionRules.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"

namespace {

class CLocalEvaluation {
 public:
  CLocalEvaluation(const CInfFile& inf, DecisionRecord record, const DecisionInput& input) : inf_(inf), input_(input) {
    result_.record = std::move(record);
  }
  LocalPackageVerdict Run();

 private:
  bool ReadPlayerData();   // false: the property file lacks its section
  std::optional<int> NameSection();   // none: named; else the question to ask, or 0 to refuse
  bool ReadFirmware();

  bool Get(const std::string& section, const char* key, std::string& value) const {
    return inf_.GetValue(section, key, value);
  }
  LocalPackageVerdict End(LocalPackageOutcome outcome, int warningId = 0) {
    result_.outcome = outcome;
    result_.warningId = warningId;
    return std::move(result_);
  }

  const CInfFile& inf_;
  const DecisionInput& input_;
  LocalPackageVerdict result_;
  DecisionRecord& rec_ = result_.record;
  std::string region_;
  std::string section_;
};

LocalPackageVerdict CLocalEvaluation::Run() {
  const std::string& key = rec_.deviceKey;
  // There is no fall-back to the model name here; an empty key is refused at once.
  if (key.empty() || inf_.FindSection(key) < 0) return End(LocalPackageOutcome::Refuse, IDS_SELECT_VALID_FIRMWARE);
  Get(key, "PRODUCT_IMAGE_URL", result_.productImageUrl);
  // Here ISPMC sets the flag either way, clearing a 1 from the context.
  if (std::string pmc; Get(key, "ISPMC", pmc)) rec_.isPmc = SameText(pmc, "Yes") ? 1 : 0;
  if (!ReadPlayerData()) return End(LocalPackageOutcome::Refuse, IDS_NO_UPDATE_INFO);
  if (const auto question = NameSection()) {
    if (*question == 0) return End(LocalPackageOutcome::Refuse, IDS_NO_UPDATE_INFO);
    result_.question = *question;
    return End(LocalPackageOutcome::Ask);
  }
  if (!ReadFirmware()) return End(LocalPackageOutcome::Refuse, IDS_NO_UPDATE_INFO);
  rec_.infSectionName = section_;
  return End(LocalPackageOutcome::Accept);
}

bool CLocalEvaluation::ReadPlayerData() {
  const std::string& key = rec_.deviceKey;
  std::string position;
  // Only a non-mass-storage player without the position key takes its region from extraInfo; a
  // mass-storage player without it goes on with an empty position.
  if (!Get(key, "SET_PROPERTY_FILE_POSITION", position) && rec_.deviceKind != kMassStoragePlayer) {
    region_ = rec_.extraInfo;
    return true;
  }
  if (IsK50Family(key)) {
    rec_.versionOnDevice = 1;
    if (!position.empty()) ReadK50FirmwareFile(input_, position, rec_);
    return true;
  }
  std::string property;
  Get(key, "SET_PROPERTY_SECTION", property);
  // With the property file's section missing, Run refuses with the no-update warning.
  return ReadPropertyFile(input_, position, property, false, rec_) != PropertyFile::kNoSection;
}

std::optional<int> CLocalEvaluation::NameSection() {
  const std::string& key = rec_.deviceKey;
  if (IsMtpKind(rec_.deviceKind)) {
    // Without a region the package is refused, with no DEFAULT_EXTRAINFO fall-back; an MTP player
    // whose base section has SET_PROPERTY_FILE_POSITION always ends here with region_ empty.
    if (region_.empty()) return 0;
    std::string distinct;
    if (!Get(key, "DISTINCT_REIGION", distinct) || rec_.mtpRegionKnown == 1) {
      section_ = key + "_" + region_;
    } else {
      section_ = key;
      if (SameText(distinct, "yes")) {
        if (!input_.regionAnswer) return IDD_J40_REGION;
        section_ += "_" + *input_.regionAnswer;
      }
    }
  } else if (rec_.versionOnDevice == 0) {
    // Language, mode and tuner come from the property file read in ReadPlayerData.
    section_ = key + "_" + rec_.firmwareLanguage + "_" + rec_.firmwareMode + "_" + rec_.tuner;
  } else {
    if (rec_.firmwareLanguage.empty() || rec_.firmwareMode.empty()) {
      // As in the catalogue decision, the answer becomes the language and the mode is fixed at
      // "MT".
      if (!input_.regionAnswer) return IDD_K50_REGION;
      rec_.firmwareLanguage = *input_.regionAnswer;
      rec_.firmwareMode = "MT";
    }
    section_ = key + "_" + rec_.firmwareLanguage + "_" + rec_.firmwareMode;
  }
  return std::nullopt;
}

bool CLocalEvaluation::ReadFirmware() {
  if (std::string name; Get(section_, "SET_MODEL_NAME", name) && !name.empty()) rec_.modelName = name;
  if (!Get(section_, "FIRMWARE_VERSION", rec_.newVersion)) return false;
  // A package version of "0.0" counts as the same version whatever the player holds.
  rec_.versionVerdict = rec_.newVersion == "0.0" ? kVersionSame : CompareVersion(rec_.newVersion, rec_.currentVersion);
  // No firmware URL is read; the package itself is the firmware.
  if (!FirmwareMatchesPlayer(inf_, section_, rec_)) return false;
  if (std::string until; Get(section_, "REQUIRE_BURNKEY_UNTIL", until))
    rec_.burnKeyRequired = BurnKeyRequired(until, rec_.currentVersion);
  return true;
}

}  // namespace

LocalPackageVerdict EvaluateLocalPackage(const CInfFile& inf, DecisionRecord record, const DecisionInput& input) {
  // The temporary holds the INF and input references only for this call.
  return CLocalEvaluation(inf, std::move(record), input).Run();
}
