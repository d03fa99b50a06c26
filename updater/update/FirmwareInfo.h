#pragma once
#include <string>
#include <vector>

#include "shell/RecordKinds.h"

class CInfFile;

// What of the update record decides how a package's "firmware.inf" is read.
struct FirmwareInfoRequest {
  std::string infSectionName;
  OperationKind operationKind = kFirmwareUpdate;   // 0 normal, 1 cross-version, 2 mode change
  TargetMode targetMode = kTargetUnchanged;
  int burnKeyRequired = 0;
  int recoveryChosen = 0;
};

struct FirmwareInfoResult {
  int warning = 0;   // 0 success, else the string to show (148, 153)
  std::vector<std::string> installFiles;   // in "FILES" order; partial after a failure
};

inline constexpr const char* kFirmwareInfName = "firmware.inf";

// The name `name` was extracted under, found without regard to case as the
// system's file system finds it; `name` itself when no member has it.
std::string ExtractedName(const std::vector<std::string>& extracted, const std::string& name);

// "" for a normal update, "_CROSS", or "_TOMSC"/"_TOMTP"/"_TOPFD" for a mode change.
std::string OperationSuffix(int operationKind, int targetMode);
// The file set the package must list: the burn-key set for burn key or Recovery.
std::string PackageFileSetSection(int burnKeyRequired, int recoveryChosen);

// The package's firmware section, file set and "FILES" against the extracted
// bare names. `inf` must be loaded case-insensitively.
FirmwareInfoResult EvaluateFirmwareInfo(const CInfFile& inf, const FirmwareInfoRequest& request,
                                        const std::vector<std::string>& extracted);
