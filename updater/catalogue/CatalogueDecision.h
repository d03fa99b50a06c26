#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/RecordKinds.h"

class CInfFile;
struct UpdateContext;

// The fields of the update record that the decision reads and writes.
struct DecisionRecord {
  // The player, as recognition, the room check and its property file tell it.
  DeviceKind deviceKind = kNoDevice;
  std::string deviceKey, modelName, extraInfo, memorySize;
  std::string currentVersion = "0.0", firmwareLanguage, firmwareMode, tuner, burnFlag;
  int mtpRegionKnown = 0, includeFonts = 0, manualPackage = 0, versionOnDevice = 0, isPmc = 0;
  // The catalogue's ENV section.
  std::string supportMailUrl, supportWebUrl;
  int updaterExpired = 0, catalogueMatched = 0;
  // The offer.
  std::string infSectionName, newVersion, crossVersion, firmwareUrl, crossUrl;
  VersionVerdict versionVerdict = kVersionOlder;
  int burnKeyRequired = 0;
  OperationKind operationKind = kFirmwareUpdate;
  TargetMode targetMode = kTargetUnchanged;
  int canSwitchToMsc = 0, canSwitchToMtp = 0, canSwitchToPfd = 0;
  std::string mscVersion, mtpVersion, pfdVersion, toMscUrl, toMtpUrl, toPfdUrl;
  int crossButtonState = 0, recoveryDisabled = 0, reinstallDisabled = 0;
};
DecisionRecord TakeDecisionRecord(const UpdateContext& ctx);
void ApplyDecisionRecord(UpdateContext& ctx, const DecisionRecord& record);

// Reads up to `length` bytes at `offset` of a player file ("E:\SYSTEM\version.inf");
// none when the file cannot be read.
using PlayerFileReader =
    std::function<std::optional<std::string>(const std::string& path, std::uint64_t offset, std::size_t length)>;

struct DecisionInput {
  int userRequest = 0;         // 1: the user asked (Next, Update, Reinstall); 0: recognition runs it
  bool onConnectPage = false;  // the connect page is the page shown
  std::string updaterVersion;  // "2.6.0.0"; "" without a version note
  std::string languageCode;    // the updater's language (string 247)
  std::string drivePath;       // "E:" of a mass-storage player
  PlayerFileReader readPlayerFile;
  std::optional<std::string> regionAnswer;   // the answer to the region question asked before
};

// A file the catalogue names beside the firmware.
struct SideFileFetch {
  std::string url;
  int kind = 0;   // SideFileKind
  std::string section;
};

enum class DecisionOutcome {
  Offer,   // firmware found for the player
  Wait,    // an MTP player found by recognition waits for the user's Next
  Stop,    // nothing to offer; `warning` tells why when set
  Ask,     // the region question `question` must be answered first
};

struct Decision {
  DecisionOutcome outcome = DecisionOutcome::Stop;
  DecisionRecord record;
  int question = 0;                      // Ask: dialog 135 (K50) or 136 (J40)
  int warningId = 0;                     // 0: none
  std::string warningCode;
  bool plainWarning = false;             // 162: the code as it stands, not upper-cased
  std::vector<SideFileFetch> sideFiles;  // to fetch, in order
  std::string noticePage;                // FIRMWARE_NOTICE_WEBPAGE to open
};

// The update decision for the recognised player on the loaded head catalogue:
// the player's firmware section, the offered firmware, mode changes and the
// cross-platform update. A pure function of its arguments.
Decision DecideUpdate(const CInfFile& catalogue, DecisionRecord record, const DecisionInput& input);
