/*
 * Keeps the wizard's single update record and resets it in groups. The constructor runs all four
 * group resets so every field starts from the deployment defaults. The three reset moments combine
 * the groups: removal clears everything including battery and identification, a catalogue failure
 * keeps those, and recognition start keeps the firmware choice. ModeTargetOf reads the record to
 * name where a cross update or mode change takes the player.
 */
#include "shell/UpdateContext.h"

#include "platform/HostFolders.h"
#include "shell/Settings.h"
#include "shell/StringIds.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"

// Each of the three defaults can be overridden by its own environment variable; the support page
// falls back to a path on the web server setting.
ContextDefaults DefaultContextSettings() {
  const std::string web = WebServerSetting();
  return {
      "mailto:" + Setting("CORVAN_SUPPORT_MAIL", LoadString(IDS_SUPPORT_MAIL)),
      Setting("CORVAN_SUPPORT_PAGE", web + "/html/support/su_index.asp"),
      Setting("CORVAN_MTP_INFO_PAGE", LoadString(IDS_MTP_INFO_PAGE)),
  };
}

// The defaults are kept so that ResetCatalogueState can restore the three addresses every time it
// runs.
UpdateContext::UpdateContext(ContextDefaults defaults) : defaults_(std::move(defaults)) {
  ResetDeviceIdentity();
  ResetCatalogueState();
  ResetFirmwareChoice();
  ResetPictureState();
}

// Only the identity texts change here; battery level and the identified flag keep their values.
void UpdateContext::ClearIdentityTexts() {
  modelName.clear();
  deviceKey.clear();
  extraInfo.clear();
  // The version returns to "0.0", not an empty string.
  currentVersion = "0.0";
  firmwareMode.clear();
  firmwareLanguage.clear();
  tuner.clear();
  memorySize.clear();
  burnFlag.clear();
}

void UpdateContext::ResetDeviceIdentity() {
  batteryLevel = -1;
  identified = 0;
  ClearIdentityTexts();
}

// Any address the catalogue put in the record is replaced by the deployment default again.
void UpdateContext::ResetCatalogueState() {
  mtpRegionKnown = manualPackage = recoveryChosen = 0;
  deviceKind = kNoDevice;
  burnKeyRequired = versionOnDevice = devicePresent = 0;
  supportMailUrl = defaults_.supportMailUrl;
  supportWebUrl = defaults_.supportWebUrl;
  mtpInfoUrl = defaults_.mtpInfoUrl;
  catalogueMatched = isPmc = includeFonts = 0;
  operationKind = kFirmwareUpdate;
  targetMode = kTargetUnchanged;
  canSwitchToMsc = canSwitchToMtp = canSwitchToPfd = 0;
  mscVersion.clear();
  mtpVersion.clear();
  pfdVersion.clear();
  // Room for 500 sections is reserved once; later calls leave capacity that is already large
  // enough.
  if (catalogueSections.capacity() < 500) catalogueSections.reserve(500);
}

// Only the choice fields are reset; crossVersion and the mode URLs keep their values.
void UpdateContext::ResetFirmwareChoice() {
  newVersion.clear();
  headCataloguePath.clear();
  firmwareUrl.clear();
  crossUrl.clear();
  infSectionName.clear();
  postReadmePath.clear();
  readmePath.clear();
  versionVerdict = kVersionOlder;
  crossButtonState = recoveryDisabled = reinstallDisabled = 0;
}

void UpdateContext::ResetPictureState() {
  pictureAnimating = 0;
  productPicturePath.clear();
}

// Keeps battery level, the identified flag and the firmware choice.
void UpdateContext::OnRecognitionStart() {
  ResetCatalogueState();
  ClearIdentityTexts();
}

// Unlike OnPlayerRemoved, battery level and the identified flag survive.
void UpdateContext::OnCatalogueFailed() {
  ClearIdentityTexts();
  ResetCatalogueState();
  ResetFirmwareChoice();
  localPackagePath.clear();
}

void UpdateContext::OnPlayerRemoved() {
  ResetDeviceIdentity();
  ResetCatalogueState();
  ResetFirmwareChoice();
  localPackagePath.clear();
}

ModeTarget ModeTargetOf(const UpdateContext& ctx) {
  // A cross update names the other platform: a mass-storage player is going to MTP, any other kind
  // to MSC.
  if (ctx.operationKind == kCrossUpdate)
    return {LoadString(ctx.deviceKind == kMassStoragePlayer ? IDS_MODE_MTP : IDS_MODE_MSC), ctx.crossVersion};
  switch (ctx.targetMode) {
    case kTargetMsc: return {LoadString(IDS_TARGET_MSC), ctx.mscVersion};
    case kTargetMtp: return {LoadString(IDS_TARGET_MTP), ctx.mtpVersion};
    case kTargetPfd: return {LoadString(IDS_TARGET_PFD), ctx.pfdVersion};
    case kTargetUnchanged: break;
  }
  // Reached only when no target mode is chosen, giving an empty name and version.
  return {};
}
