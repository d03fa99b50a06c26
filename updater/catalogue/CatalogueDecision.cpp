#include "catalogue/CatalogueDecision.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CatalogueDownload.h"
#include "catalogue/InfFile.h"
#include "catalogue/RegionDialogs.h"
#include "catalogue/SideFiles.h"
#include "catalogue/VersionRules.h"
#include "device/WmdmClient.h"
#include "shell/AppServices.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardPage.h"
#include "shell/WizardPage.h"

namespace {

enum DeviceKind : int { kMtpPlayer = 1, kMassStorage = 2, kPfdPlayer = 4 };
enum TargetMode : int { kTargetUnchanged = 0, kTargetMsc = 1, kTargetMtp = 2 };

constexpr int kIdsNotSupported = 162;
constexpr int kIdsNoUpdateInfo = 148;
constexpr int kIdsMtpModule = 166;
constexpr int kIdsNoSpace = 167;
constexpr int kIdsNetwork = 169;
constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr long kK50VersionOffset = 585;
constexpr std::size_t kK50VersionBytes = 15;

bool IsMtp(int kind) { return kind == kMtpPlayer || kind == kPfdPlayer; }

std::string Backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// "1.32-KOR-MT": fields split at "-"; a field that opens with a quote runs to
// the closing quote. The bytes end at the first NUL, as the player writes them.
std::vector<std::string> SplitVersionFields(std::string bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i <= bytes.size()) {
    std::size_t end;
    if (i < bytes.size() && bytes[i] == '"') {
      const auto close = bytes.find('"', i + 1);
      fields.push_back(bytes.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1));
      end = close == std::string::npos ? bytes.size() : bytes.find('-', close);
    } else {
      end = bytes.find('-', i);
      fields.push_back(bytes.substr(i, end == std::string::npos ? std::string::npos : end - i));
    }
    if (end == std::string::npos || end >= bytes.size()) break;
    i = end + 1;
  }
  for (std::string& field : fields) field = Trim(field);
  return fields;
}

// One run of the decision; each step a member, in the order of the rules.
class CCatalogueDecision {
 public:
  CCatalogueDecision(CUpdaterHostDlg& host, int userRequest)
      : host_(host), ctx_(host.Context()), platform_(host.Platform()), userRequest_(userRequest) {}
  int Run();

 private:
  enum class Fetch { Saved, Failed, NetworkError };

  // Fetch.
  int FetchCatalogue();
  Fetch OpenAndSave();
  bool RoomForCatalogue(std::uint64_t length);
  bool MtpRoom(std::uint64_t length);
  bool DriveRoom(std::uint64_t length);
  static bool SaveBody(IInternetFile& remote, const std::string& hostPath);
  // ENV.
  void ReadEnvironment();
  bool UpdaterExpired();
  // Section name.
  bool FindBaseSection();
  void ReadBaseKeys();
  int NameMtpSection();   // -1: go on; 0/1: the result of the routine
  bool NameMassStorageSection();
  void ReadK50FirmwareFile(const std::string& position);
  bool ReadPropertyFile(const std::string& position);
  // Offer.
  void ReadModeChanges();
  void ReadCrossUpdate();
  bool CrossSizeAllowed();
  void ApplyStepByStep();
  bool ReadFirmware();
  bool FirmwareMatchesPlayer();
  void FetchReadmes();
  std::string ReadmeAddress(const std::string& base);
  void OpenNoticePage();
  void ReadButtonStates();

  bool Get(const std::string& section, const char* key, std::string& value) const {
    return catalogue_.GetValue(section, key, value);
  }
  bool Has(const std::string& section) const { return catalogue_.FindSection(section) >= 0; }
  bool ConnectPageVisible() const {
    CWizardPage* connect = host_.Page(IDD_CONNECT);
    return connect && connect->isVisible();
  }
  void NotSupported(const std::string& code);
  void FetchSideFile(const std::string& url, int kind, const std::string& section);

  CUpdaterHostDlg& host_;
  UpdateContext& ctx_;
  PlatformContext& platform_;
  const int userRequest_;
  CInfFile catalogue_;
  std::string section_;
  std::string regionSuffix_;
  bool appendMemorySize_ = false;   // decided on the measured size, before the property file's SPACE
};

int CCatalogueDecision::Run() {
  if (ctx_.devicePresent == 0) return 0;
  if (FetchCatalogue() == 0) return 0;
  catalogue_.caseSensitive = 0;
  if (!catalogue_.Load(platform_.fileSystem->HostPath(ctx_.headCataloguePath))) return 0;
  ReadEnvironment();
  if (UpdaterExpired()) return 0;
  if (!FindBaseSection()) return 0;
  ReadBaseKeys();
  if (IsMtp(ctx_.deviceKind)) {
    if (const int early = NameMtpSection(); early >= 0) return early;
  } else if (ctx_.deviceKind == kMassStorage && !NameMassStorageSection()) {
    return 0;
  }
  if (appendMemorySize_) section_ += "_" + ctx_.memorySize;
  if (std::string name; Get(section_, "SET_MODEL_NAME", name) && !name.empty()) ctx_.modelName = name;
  ReadModeChanges();
  if (!Has(section_)) {
    NotSupported(section_);
    return 0;
  }
  ApplyStepByStep();
  if (!ReadFirmware()) return 0;
  FetchReadmes();
  OpenNoticePage();
  ReadButtonStates();
  ctx_.infSectionName = section_;
  if (ConnectPageVisible()) host_.ShowPage(host_.Page(IDD_FOUND_DEVICE));
  return 1;
}

// ---- Fetch: the catalogue's length first, the room for it, then the body.

int CCatalogueDecision::FetchCatalogue() {
  ctx_.networkAvailable = 1;
  const Fetch result = OpenAndSave();
  if (result == Fetch::NetworkError) {
    host_.ShowWarning(kIdsNetwork, ctx_.deviceKey);
    ctx_.networkAvailable = 0;
  }
  return result == Fetch::Saved ? 1 : 0;
}

CCatalogueDecision::Fetch CCatalogueDecision::OpenAndSave() {
  std::unique_ptr<IInternetFile> remote;
  try {
    remote = platform_.internet->OpenUrl(HeadCatalogueAddress());
  } catch (const InternetError&) {
    return Fetch::NetworkError;
  }
  if (!remote) return Fetch::Failed;
  if (!RoomForCatalogue(remote->Length().value_or(0))) return Fetch::Failed;
  const std::string local = platform_.CacheFolder() + "\\" + kHeadCatalogueFile;
  if (!SaveBody(*remote, platform_.fileSystem->HostPath(local))) return Fetch::NetworkError;
  ctx_.headCataloguePath = local;
  return Fetch::Saved;
}

// False only for a network failure; a half-written catalogue is removed, so
// an older copy is never read as if it were this one.
bool CCatalogueDecision::SaveBody(IInternetFile& remote, const std::string& hostPath) {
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

bool CCatalogueDecision::RoomForCatalogue(std::uint64_t length) {
  if (IsMtp(ctx_.deviceKind)) return MtpRoom(length);
  if (ctx_.deviceKind == kMassStorage) return DriveRoom(length);
  return true;
}

bool CCatalogueDecision::MtpRoom(std::uint64_t length) {
  CWmdmClient client(*platform_.mediaDevices, host_.OsKind());
  client.SetNoticeWindow(host_.GetCurrentPage());
  if (!client.Connect()) {
    host_.ShowWarning(kIdsMtpModule, ctx_.deviceKey);
    return false;
  }
  std::string canonical, model, version, versionText, detail;
  std::int32_t dash = 0;
  std::uint32_t totalKb = 0, freeKb = 0;
  // A player that cannot be found or measured counts as one without room: the user is told.
  if (client.FindPlayer(canonical, model, version, versionText, detail, dash, ctx_.catalogueSections) == 1)
    client.GetStorageSizes(totalKb, freeKb);
  ctx_.memorySize = std::to_string(totalKb / 1024);
  if (std::uint64_t{freeKb} * 1024 < length) {
    host_.ShowWarning(kIdsNoSpace, ctx_.deviceKey);
    return false;
  }
  return true;
}

bool CCatalogueDecision::DriveRoom(std::uint64_t length) {
  const auto space = platform_.volumes->GetDiskSpace(DriveLetterOf(ctx_.drivePath));
  if (space) ctx_.memorySize = std::to_string(space->totalBytes / kMegabyte);
  if (!space || space->freeBytes == 0) return false;
  if (space->freeBytes < length) {
    host_.ShowWarning(kIdsNoSpace, ctx_.deviceKey);
    return false;
  }
  return true;
}

// ---- ENV: support addresses and the updater's own expiry.

void CCatalogueDecision::ReadEnvironment() {
  if (!Has("ENV")) return;
  Get("ENV", "ENV_CS_EMAIL", ctx_.supportMailUrl);
  Get("ENV", "ENV_URL_DOWNLOAD", ctx_.supportWebUrl);
}

bool CCatalogueDecision::UpdaterExpired() {
  ctx_.updaterExpired = 0;
  std::string list;
  if (!Get("ENV", "EXPIRE_VERSION", list)) return false;
  const std::string own = GetUpdaterTitle(*platform_.fileVersion, 0);
  const std::vector<std::string> items = SplitCatalogueList(list);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // An updater without a version note must not match an empty item.
    if (items[i].empty() || !SameText(items[i], own)) continue;
    if (std::string readme; Get("ENV", "EXPIRE_README", readme)) {
      if (i + 1 == items.size()) {
        std::string ext;
        Get("ENV", "EXPIRE_README_EXT", ext);
        readme = Lower(readme + "_" + LoadString(IDS_LANGUAGE_CODE) + ext);
      }
      FetchSideFile(readme, kSideExpiryReadme, "ENV");
    }
    ctx_.updaterExpired = 1;
    return true;
  }
  return false;
}

// ---- The player's base section and the name of its firmware section.

void CCatalogueDecision::NotSupported(const std::string& code) {
  host_.Ui().MessageBox(LoadString(kIdsNotSupported) + "\n\nID = " + code, LoadString(IDS_WARNING_CAPTION),
                        MB_OK | MB_ICONWARNING);
}

bool CCatalogueDecision::FindBaseSection() {
  if (!Has(ctx_.deviceKey)) {
    if (!Has(ctx_.modelName)) {
      if (host_.Page(IDD_COMPLETION)) {
        NotSupported(ctx_.deviceKey);
        ctx_.catalogueMatched = 0;
      }
      return false;
    }
    ctx_.deviceKey = ctx_.modelName;
  }
  section_ = ctx_.deviceKey;
  return true;
}

void CCatalogueDecision::ReadBaseKeys() {
  const std::string& key = ctx_.deviceKey;
  if (std::string url; Get(key, "PRODUCT_IMAGE_URL", url) && ctx_.manualPackage == 0 &&
                       (userRequest_ == 1 || host_.GetCurrentPage() == host_.Page(IDD_CONNECT)))
    FetchSideFile(url, kSidePicture, key);
  if (std::string pmc; Get(key, "ISPMC", pmc) && SameText(pmc, "Yes")) ctx_.isPmc = 1;
  std::string position;
  const bool hasPosition = Get(key, "SET_PROPERTY_FILE_POSITION", position);
  if (hasPosition || ctx_.deviceKind == kMassStorage) {
    const bool k50 = (key.find("K50") != std::string::npos || key.find("k50") != std::string::npos) &&
                     key.find("Jr.") == std::string::npos;
    if (k50) {
      ctx_.versionOnDevice = 1;
      // Read here: naming the section needs the file's language and mode.
      if (!position.empty()) ReadK50FirmwareFile(position);
    }
  } else {
    regionSuffix_ = ctx_.extraInfo;
  }
  if (std::string sizes; Get(key, "ADD_MEMORYSIZE_TO_STRSECTION", sizes))
    appendMemorySize_ = ContainsText(SplitCatalogueList(sizes), ctx_.memorySize);
}

int CCatalogueDecision::NameMtpSection() {
  if (userRequest_ == 0 && !ConnectPageVisible()) return 1;   // waits for the user's Next
  std::string distinct;
  const bool hasDistinct = Get(ctx_.deviceKey, "DISTINCT_REIGION", distinct);
  if (!hasDistinct || ctx_.mtpRegionKnown == 1) {
    if (regionSuffix_.empty()) Get(ctx_.deviceKey, "DEFAULT_EXTRAINFO", regionSuffix_);
    section_ = ctx_.deviceKey + "_" + regionSuffix_;
  } else {
    section_ = ctx_.deviceKey;
    if (SameText(distinct, "yes")) section_ += "_" + AskJ40Region(host_.GetCurrentPage());
  }
  return -1;
}

bool CCatalogueDecision::NameMassStorageSection() {
  const std::string& key = ctx_.deviceKey;
  if (ctx_.versionOnDevice == 1) {
    if (ctx_.firmwareLanguage.empty() || ctx_.firmwareMode.empty()) {
      // Owned by the connect page, which closes it when it is hidden.
      QWidget* owner = host_.Page(IDD_CONNECT);
      ctx_.firmwareLanguage = AskK50Region(owner ? owner : host_.GetCurrentPage());
      ctx_.firmwareMode = "MT";
    }
    section_ = key + "_" + ctx_.firmwareLanguage + "_" + ctx_.firmwareMode;
    return true;
  }
  std::string position;
  Get(key, "SET_PROPERTY_FILE_POSITION", position);
  if (!ReadPropertyFile(position)) return false;
  section_ = key + "_" + ctx_.firmwareLanguage + "_" + ctx_.firmwareMode + "_" + ctx_.tuner;
  return true;
}

bool CCatalogueDecision::ReadPropertyFile(const std::string& position) {
  CInfFile property;
  property.caseSensitive = 0;
  if (!property.Load(platform_.fileSystem->HostPath(Backslashes(ctx_.drivePath + position)))) return true;
  std::string name;
  Get(ctx_.deviceKey, "SET_PROPERTY_SECTION", name);
  if (property.FindSection(name) < 0) {
    host_.ShowWarning(kIdsNoUpdateInfo, section_);
    return false;
  }
  const std::pair<const char*, std::string*> fields[] = {
      {"VERSION", &ctx_.currentVersion}, {"LANGUAGE", &ctx_.firmwareLanguage}, {"MODE", &ctx_.firmwareMode},
      {"TUNER", &ctx_.tuner},           {"SPACE", &ctx_.memorySize},         {"BURN", &ctx_.burnFlag}};
  for (const auto& [field, target] : fields)
    if (property.GetValue(name, field, *target)) *target = Trim(*target);
  if (ctx_.currentVersion.empty()) ctx_.currentVersion = "0.0";
  return true;
}

void CCatalogueDecision::ReadK50FirmwareFile(const std::string& position) {
  std::ifstream file(platform_.fileSystem->HostPath(Backslashes(ctx_.drivePath + position)), std::ios::binary);
  if (!file || !file.seekg(kK50VersionOffset)) return;
  std::string bytes(kK50VersionBytes, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  const std::vector<std::string> fields = SplitVersionFields(bytes);
  std::string* const targets[] = {&ctx_.currentVersion, &ctx_.firmwareLanguage, &ctx_.firmwareMode};
  // Only fields the file really holds: an empty version would break the "0.0" rule of the record.
  for (std::size_t i = 0; i < fields.size() && i < 3; ++i)
    if (!fields[i].empty()) *targets[i] = fields[i];
}

// ---- Mode changes and the cross-platform update.

void CCatalogueDecision::ReadModeChanges() {
  ctx_.canSwitchToMsc = ctx_.canSwitchToMtp = ctx_.canSwitchToPfd = 0;
  ctx_.operationKind = 0;
  std::string pairs;
  if (!Get(section_, "ENABLE_SWITCHING_TYPE", pairs)) return ReadCrossUpdate();
  struct Switch {
    int kind;
    const char* source;
    const char* target;
    const char* suffix;
    int UpdateContext::*flag;
    std::string UpdateContext::*version;
    std::string UpdateContext::*url;
  };
  static const Switch kSwitches[] = {
      {kMassStorage, "msc", "mtp", "_TOMTP", &UpdateContext::canSwitchToMtp, &UpdateContext::mtpVersion, &UpdateContext::toMtpUrl},
      {kMassStorage, "msc", "pfd", "_TOPFD", &UpdateContext::canSwitchToPfd, &UpdateContext::pfdVersion, &UpdateContext::toPfdUrl},
      {kMtpPlayer, "mtp", "msc", "_TOMSC", &UpdateContext::canSwitchToMsc, &UpdateContext::mscVersion, &UpdateContext::toMscUrl},
      {kMtpPlayer, "mtp", "pfd", "_TOPFD", &UpdateContext::canSwitchToPfd, &UpdateContext::pfdVersion, &UpdateContext::toPfdUrl},
      {kPfdPlayer, "pfd", "msc", "_TOMSC", &UpdateContext::canSwitchToMsc, &UpdateContext::mscVersion, &UpdateContext::toMscUrl},
      {kPfdPlayer, "pfd", "mtp", "_TOMTP", &UpdateContext::canSwitchToMtp, &UpdateContext::mtpVersion, &UpdateContext::toMtpUrl},
  };
  for (const std::string& item : SplitCatalogueList(pairs)) {
    const auto arrow = item.find("->");
    if (arrow == std::string::npos) continue;
    const std::string source = Trim(item.substr(0, arrow));
    const std::string target = Trim(item.substr(arrow + 2));
    for (const Switch& s : kSwitches) {
      const std::string suffixed = section_ + s.suffix;
      if (s.kind != ctx_.deviceKind || !SameText(source, s.source) || !SameText(target, s.target) || !Has(suffixed))
        continue;
      ctx_.*s.flag = 1;
      Get(suffixed, "FIRMWARE_VERSION", ctx_.*s.version);
      Get(suffixed, "FIRMWARE_URL", ctx_.*s.url);
    }
  }
}

bool CCatalogueDecision::CrossSizeAllowed() {
  std::string sizes, range;
  if (Get(ctx_.deviceKey, "SET_CROSS_ALLOWMEMORYSIZE", sizes)) {
    if (ContainsText(SplitCatalogueList(sizes), ctx_.memorySize)) return true;
    return SizeAllowedByRange(catalogue_, ctx_.deviceKey, ctx_.memorySize) == 1;
  }
  if (!Get(ctx_.deviceKey, "SET_CROSS_ALLOWMEMORYRANGE", range)) return true;
  return SizeAllowedByRange(catalogue_, ctx_.deviceKey, ctx_.memorySize) == 1;
}

void CCatalogueDecision::ReadCrossUpdate() {
  const std::string cross = section_ + "_CROSS";
  if (!Has(cross)) return;
  if (!CrossSizeAllowed()) {
    ctx_.operationKind = 0;
    ctx_.targetMode = kTargetUnchanged;
    return;
  }
  const char* key = nullptr;
  int target = kTargetUnchanged;
  if (ctx_.deviceKind == kMassStorage)
    key = ctx_.burnFlag == "1" ? "NO_NEEDBURN_CROSSFILE_URL" : "NEEDBURN_CROSSFILE_URL", target = kTargetMtp;
  else if (ctx_.deviceKind == kMtpPlayer)
    key = "NO_NEEDBURN_CROSSFILE_URL", target = kTargetMsc;
  if (key == nullptr || !Get(cross, key, ctx_.crossUrl)) return;
  ctx_.operationKind = 1;
  ctx_.targetMode = target;
  Get(cross, "CROSS_VERSION", ctx_.crossVersion);
}

// ---- Intermediate firmware and the firmware of the section.

void CCatalogueDecision::ApplyStepByStep() {
  std::string list;
  if (!Get(ctx_.deviceKey, "NEED_STEPBYSTEP", list)) return;
  const std::vector<std::string> items = SplitCatalogueList(list);
  if (items.empty()) return;
  std::string step;
  for (std::size_t i = 0; i + 1 < items.size(); ++i)
    if (CompareVersion(items[i], ctx_.currentVersion) == 2) step = items[i];
  if (step.empty() && CompareVersion(items.back(), ctx_.currentVersion) == 2) step = items.back();
  if (!step.empty()) section_ += "_" + step;
}

bool CCatalogueDecision::ReadFirmware() {
  if (!Get(section_, "FIRMWARE_VERSION", ctx_.newVersion)) {
    host_.ShowWarning(kIdsNoUpdateInfo, section_);
    return false;
  }
  ctx_.versionVerdict = CompareVersion(ctx_.newVersion, ctx_.currentVersion);
  if (!FirmwareMatchesPlayer()) {
    host_.ShowWarning(kIdsNoUpdateInfo, section_);
    return false;
  }
  std::string url;
  if (!Get(section_, ctx_.includeFonts == 1 ? "FIRMWARE_WITH_FONT_URL" : "FIRMWARE_URL", url)) {
    host_.ShowWarning(kIdsNoUpdateInfo, section_);
    return false;
  }
  ctx_.firmwareUrl = url;
  if (std::string name; Get(section_, "SET_MODEL_NAME", name) && !name.empty()) ctx_.modelName = name;
  if (std::string until; Get(section_, "REQUIRE_BURNKEY_UNTIL", until))
    ctx_.burnKeyRequired = BurnKeyRequired(until, ctx_.currentVersion);
  return true;
}

bool CCatalogueDecision::FirmwareMatchesPlayer() {
  std::string value;
  if (!ctx_.firmwareLanguage.empty() &&
      !(Get(section_, "FIRMWARE_LANGUAGE", value) && SameText(value, ctx_.firmwareLanguage)))
    return false;
  if (!ctx_.firmwareMode.empty() && !(Get(section_, "FIRMWARE_MODE", value) && SameText(value, ctx_.firmwareMode)))
    return false;
  if (!ctx_.tuner.empty()) {
    if (Get(section_, "FIRMWARE_TUNER", value)) return SameText(value, ctx_.tuner);
    return ctx_.versionOnDevice == 1;
  }
  return true;
}

// ---- Read-me files, notice page, button states.

void CCatalogueDecision::FetchSideFile(const std::string& url, int kind, const std::string& section) {
  auto request = std::make_unique<SideFileRequest>();
  request->host = &host_;
  request->url = url;
  request->kind = kind;
  request->section = section;
  StartSideFileFetch(std::move(request));
}

std::string CCatalogueDecision::ReadmeAddress(const std::string& base) {
  std::string ext, basis, language;
  Get(section_, "FIRMWARE_README_EXT", ext);
  if (!Get(section_, "FIRMWARE_README_BASIS_LANG", basis) || !SameText(basis, "Firmware_Language"))
    language = LoadString(IDS_LANGUAGE_CODE);
  else if (!ctx_.firmwareLanguage.empty())
    language = ctx_.firmwareLanguage;
  else if (!ctx_.extraInfo.empty())
    language = ctx_.extraInfo.substr(ctx_.extraInfo.size() < 3 ? 0 : ctx_.extraInfo.size() - 3);
  else
    return base;
  return Lower(base + "_" + language + ext);
}

void CCatalogueDecision::FetchReadmes() {
  if (std::string pre; Get(section_, "FIRMWARE_README_PRE", pre))
    FetchSideFile(ReadmeAddress(pre), kSideReadmeNow, section_);
  if (std::string post; Get(section_, "FIRMWARE_README_POST", post))
    FetchSideFile(ReadmeAddress(post), kSideReadmeLater, section_);
}

void CCatalogueDecision::OpenNoticePage() {
  std::string notice;
  if (Get(section_, "FIRMWARE_NOTICE_WEBPAGE", notice)) OpenWebAddress(*platform_.shell, notice);
}

void CCatalogueDecision::ReadButtonStates() {
  std::string state;
  if (Get(section_, "CROSS_BUTTONSTATE", state))
    ctx_.crossButtonState = SameText(state, "disable") ? 1 : SameText(state, "hide") ? 2 : ctx_.crossButtonState;
  if (Get(section_, "RECOVERY_BUTTONSTATE", state) && SameText(state, "disable")) ctx_.recoveryDisabled = 1;
  if (Get(section_, "REINSTALL_BUTTONSTATE", state) && SameText(state, "disable")) ctx_.reinstallDisabled = 1;
}

}  // namespace

int CheckCatalogue(CUpdaterHostDlg& host, int userRequest) { return CCatalogueDecision(host, userRequest).Run(); }
