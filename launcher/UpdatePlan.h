#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "UpdateList.h"

// What the update manager decides once the update list has arrived, and the
// order and places of its downloads. Pure: the files are looked at through
// the caller's functions.

// What is known of a file where an entry belongs.
struct FileFacts {
  bool present = false;
  std::string version;   // "a.b.c.d" of its version note; "0.0.0.0" without one
  std::string md5;       // upper-case hexadecimal; "" when it cannot be read
};

struct PlanInput {
  std::function<std::string(const std::string& dirToken, const std::string& name)> resolveTarget;
  // `digest`: the MD5 is wanted (only modes that compare read the whole file).
  std::function<FileFacts(const std::string& targetPath, bool digest)> inspect;
  std::string installedVersion;   // the launcher key's "version"; "" when missing
};

struct UpdatePlan {
  std::vector<UpdateEntry> entries;   // with targetPath and needed; a needed package alone
  std::optional<std::string> mainVersion;   // the version listed for the updater
};

inline constexpr const char* kMainProgramName = "CorvanFirmwareUpdater.exe";

UpdatePlan PlanUpdate(std::vector<UpdateEntry> entries, const PlanInput& input);

// The next entry to download from `from` on: a needed file (not one to remove) or a needed package.
std::optional<std::size_t> NextDownload(const std::vector<UpdateEntry>& entries, std::size_t from);

// Where an entry is fetched from and stored: the server path (".zip" added
// for a zipped file) and the local file in the system's path form.
struct DownloadPlace {
  std::string serverPath;
  std::string localPath;
};
DownloadPlace PlaceOf(const UpdateEntry& entry, const std::string& pathPrefix, const std::string& osTag,
                      const std::string& language, const std::string& workFolder, const std::string& cacheFolder);
