/*
 * Decides which entries of an update list are needed, looking at files only through the caller's
 * resolveTarget and inspect. File entries get a target path and a needed flag. The first needed
 * package replaces the whole list with itself. NextDownload then walks the planned entries in
 * order, and PlaceOf gives the server path and local path for each download.
 */
#include "UpdatePlan.h"

#include "EntryDecision.h"
#include "HostList.h"

namespace {

bool FileNeeded(const UpdateEntry& e, const PlanInput& in) {
  // The whole file is read for its digest only when the entry's mode compares files.
  const FileFacts facts = in.inspect(e.targetPath, ModeCompares(e.mode));
  FileComparison m = kFileSame;
  // When the file is absent, or the mode does not compare, the comparison stays kFileSame and
  // FileEntryNeeded decides from presence and mode.
  if (facts.present && ModeCompares(e.mode))
    m = CompareFileWithEntry(facts.version, facts.md5, e.version, e.checksum, ModeChecksVersion(e.mode));
  return FileEntryNeeded(e.mode, facts.present, m, e.version);
}

// A package is needed only when it is newer than what is installed.
bool PackageNeeded(UpdateEntry& e, const PlanInput& in) {
  // When an installed version is known, CompareVersions alone decides, and no file is inspected.
  if (!in.installedVersion.empty()) return CompareVersions(in.installedVersion, e.version) == 1;
  // Otherwise the main program in the package's folder stands in for what is installed.
  e.targetPath = in.resolveTarget(e.dirToken, kMainProgramName);
  const FileFacts facts = in.inspect(e.targetPath, false);   // equal versions never count: the digest is not needed
  return CompareFileWithEntry(facts.version, facts.md5, e.version, "", true) == kFileOlder;
}

}  // namespace

// Registry entries pass through unchanged. Entries after a needed package are never examined,
// because only that package is returned.
UpdatePlan PlanUpdate(std::vector<UpdateEntry> entries, const PlanInput& input) {
  UpdatePlan plan;
  for (UpdateEntry& e : entries) {
    if (e.kind == kFileEntry) {
      e.targetPath = input.resolveTarget(e.dirToken, e.name);
      // When several entries carry the main program's name, the last one's version is kept.
      if (e.name == kMainProgramName) plan.mainVersion = e.version;
      e.needed = FileNeeded(e, input) ? 1 : 0;
    } else if (e.kind == kPackageEntry && PackageNeeded(e, input)) {
      e.needed = 1;
      plan.entries = {e};
      return plan;
    }
  }
  plan.entries = std::move(entries);
  return plan;
}

std::optional<std::size_t> NextDownload(const std::vector<UpdateEntry>& entries, std::size_t from) {
  for (std::size_t i = from; i < entries.size(); ++i) {
    const UpdateEntry& e = entries[i];
    // A file counts only when needed is exactly 1, while a package counts for any nonzero value. A
    // "from" past the end gives none.
    if ((e.kind == kFileEntry && e.needed == 1 && e.mode != kRemoveFile) || (e.kind == kPackageEntry && e.needed != 0))
      return i;
  }
  return std::nullopt;
}

DownloadPlace PlaceOf(const UpdateEntry& e, const std::string& pathPrefix, const std::string& osTag,
                      const std::string& language, const std::string& workFolder, const std::string& cacheFolder) {
  if (e.kind == kPackageEntry)   // outside the work folder: it outlives the clean-up
    return {ServerPath(pathPrefix, osTag, language, e.subFolder, e.name), cacheFolder + "\\" + e.name};
  // Only zipped == 1 adds ".zip", and it is added to both the server path and the local name.
  const std::string suffix = e.zipped == 1 ? ".zip" : "";
  return {ServerPath(pathPrefix, osTag, language, e.subFolder, e.name + suffix), workFolder + "\\" + e.name + suffix};
}
