#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "shell/RecordKinds.h"
#include "shell/SharedText.h"

class CWmdmClient;
class CLegacyPlayer;

// Deployment settings that the record falls back to.
struct ContextDefaults {
  std::string supportMailUrl;   // "mailto:" + the support address
  std::string supportWebUrl;    // the maker's support page
  std::string mtpInfoUrl;       // the MTP information page
};
ContextDefaults DefaultContextSettings();

// The one update record of the wizard: the player, what the catalogue says of
// it, and the firmware about to be installed. Fields that worker threads write
// while the user-interface thread reads them are atomics or SharedText.
struct UpdateContext {
  // Devices and navigation
  std::string drivePath;
  std::vector<std::string> installFileList;
  std::vector<std::string> extractedFileList;
  std::shared_ptr<CWmdmClient> mtpAccess;
  int mtpReady = 0;
  std::shared_ptr<CLegacyPlayer> legacyDevice;
  std::atomic<int> networkAvailable{1};
  int updaterExpired = 0;

  // Catalogue state
  int mtpRegionKnown = 0;
  int manualPackage = 0;
  DeviceKind deviceKind = kNoDevice;
  int recoveryChosen = 0;
  int burnKeyRequired = 0;
  int versionOnDevice = 0;
  int devicePresent = 0;
  std::string supportMailUrl;
  std::string supportWebUrl;
  std::string mtpInfoUrl;
  int catalogueMatched = 0;
  int isPmc = 0;
  int includeFonts = 0;
  OperationKind operationKind = kFirmwareUpdate;
  TargetMode targetMode = kTargetUnchanged;
  int canSwitchToMsc = 0;
  int canSwitchToMtp = 0;
  int canSwitchToPfd = 0;
  std::string mscVersion;
  std::string mtpVersion;
  std::string pfdVersion;
  std::string toMscUrl;
  std::string toMtpUrl;
  std::string toPfdUrl;
  std::vector<std::string> catalogueSections;

  // Local package
  std::string localPackagePath;

  // Firmware choice
  std::string newVersion;
  std::string crossVersion;
  std::string headCataloguePath;
  std::string firmwareUrl;
  std::string crossUrl;
  std::string infSectionName;
  VersionVerdict versionVerdict = kVersionOlder;
  int crossButtonState = 0;
  int recoveryDisabled = 0;
  int reinstallDisabled = 0;
  SharedText postReadmePath;
  SharedText readmePath;

  // Device identity
  int batteryLevel = -1;
  int identified = 0;
  std::string modelName;
  std::string deviceKey;
  std::string extraInfo;
  std::string currentVersion = "0.0";
  std::string firmwareMode;
  std::string firmwareLanguage;
  std::string tuner;
  std::string memorySize;
  std::string burnFlag;

  // Picture panel state
  std::atomic<int> pictureAnimating{0};
  SharedText productPicturePath;

  explicit UpdateContext(ContextDefaults defaults = DefaultContextSettings());
  UpdateContext(const UpdateContext&) = delete;
  UpdateContext& operator=(const UpdateContext&) = delete;

  void ResetDeviceIdentity();
  void ResetCatalogueState();
  void ResetFirmwareChoice();
  void ResetPictureState();

  // The reset moments of the wizard.
  void OnRecognitionStart();        // catalogue state and identity texts
  void OnCatalogueFailed();         // a player was found, its catalogue was not
  void OnPlayerRemoved();

 private:
  void ClearIdentityTexts();
  ContextDefaults defaults_;
};

// Where a cross-platform update or a mode change takes the player: the new
// platform's name (266/267) with `crossVersion`, or the target mode's name
// (290-292) with its version; both empty while no target is chosen.
struct ModeTarget {
  std::string name;
  std::string version;
};
ModeTarget ModeTargetOf(const UpdateContext& ctx);
