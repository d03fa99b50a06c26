/*
 * Reads a package's "firmware.inf" for the current update. The firmware section name gets a suffix
 * for the operation, the file set is chosen by burn key or Recovery, and each piece of its FILES
 * list must occur within some extracted name before it joins the install list; the first miss
 * returns a warning id.
 */
#include "update/FirmwareInfo.h"

#include <algorithm>

#include "catalogue/InfFile.h"
#include "catalogue/VersionRules.h"
#include "shell/StringIds.h"

namespace {


// A substring test against each lowered name, so a piece "fw" matches "FW_MAIN.BIN".
bool AnyContains(const std::vector<std::string>& names, const std::string& piece) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return Lower(name).find(piece) != std::string::npos; });
}

}  // namespace

std::string ExtractedName(const std::vector<std::string>& extracted, const std::string& name) {
  for (const std::string& stored : extracted)
    if (SameText(stored, name)) return stored;
  return name;
}

// For example a mode change to target 2 gives "_TOMTP"; an unknown target gives "", the plain
// section.
std::string OperationSuffix(int operationKind, int targetMode) {
  if (operationKind == kCrossUpdate) return "_CROSS";
  if (operationKind != kModeChange) return "";
  switch (targetMode) {
    case 1: return "_TOMSC";
    case 2: return "_TOMTP";
    case 3: return "_TOPFD";
    default: return "";
  }
}

std::string PackageFileSetSection(int burnKeyRequired, int recoveryChosen) {
  return burnKeyRequired == 1 || recoveryChosen == 1 ? "COPY_FILES_FOR_BURNKEY" : "COPY_FILES";
}

FirmwareInfoResult EvaluateFirmwareInfo(const CInfFile& inf, const FirmwareInfoRequest& request,
                                        const std::vector<std::string>& extracted) {
  FirmwareInfoResult result;
  const std::string section = request.infSectionName + OperationSuffix(request.operationKind, request.targetMode);
  std::string files;
  // Only the firmware section's existence is checked; FILES is read from the file-set section.
  if (inf.FindSection(section) < 0 ||
      !inf.GetValue(PackageFileSetSection(request.burnKeyRequired, request.recoveryChosen), "FILES", files)) {
    result.warning = IDS_NO_UPDATE_INFO;
    return result;
  }
  for (const std::string& piece : SplitList(files, true)) {
    // An empty piece is contained in every name; it would install a file without a name.
    if (piece.empty()) continue;
    // Stops at the first missing piece, keeping the pieces accepted before it.
    if (!AnyContains(extracted, piece)) {
      result.warning = IDS_ERROR_2007;
      return result;
    }
    result.installFiles.push_back(piece);
  }
  return result;
}
