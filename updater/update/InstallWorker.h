#pragma once
// The installation of a package's files onto the player, free of the UI: the
// page hands in its sink, the worker reports through it and never waits for
// the user-interface thread.
#include <string>
#include <vector>

#include "shell/RecordKinds.h"

#include "device/WmdmNoticeSink.h"

class CBulkPlayer;
class IFileSystem;
class IMediaDeviceManager;
class IVolumes;
struct UpdateContext;

inline constexpr int kInstallPacingMs = 200;   // each progress step stays visible
inline constexpr const char* kHiddenMarker = "<h>";

// What the worker asks of its page. Calls come from the worker's thread and
// return at once; the page carries them out on its own thread, in order.
class IInstallSink {
 public:
  virtual ~IInstallSink() = default;
  virtual void ResetBar(int maximum) = 0;   // range 0..maximum, black text, position 0, "0 %"
  virtual void SetBar(int position, const std::string& text) = 0;
  virtual void Warn(int stringId) = 0;      // the worker goes on
  // The end: the warning (0: none) first, then UM_INSTALL_DONE with `success`.
  virtual void Finish(int success, int warningId) = 0;
  // Legacy library players: upload these sources one after another.
  virtual void StartLegacyUploads(std::vector<std::string> sources) = 0;
  virtual void Pause(int milliseconds) = 0;
};

// What the worker takes from the record when the page starts it: the
// user-interface thread may reset the record (a player unplugged) meanwhile.
struct InstallJob {
  DeviceKind deviceKind = kNoDevice;
  std::string drivePath;
  std::vector<std::string> files;       // the install list, in lower case
  std::vector<std::string> extracted;   // the names the package's members were extracted under
  std::string section;                  // the file-set section
  int isPmc = 0;
  std::vector<std::string> catalogueSections;
};
// Also turns the record's install list to lower case, in place.
InstallJob TakeInstallJob(UpdateContext& ctx);

struct InstallServices {
  IFileSystem& files;
  IMediaDeviceManager* mediaDevices = nullptr;   // MTP players only
  int osKind = 5;
  std::string cacheFolder;                       // system form, no trailing "\"
  NoticePoster notices;                          // MTP arrival and removal while installing
  IVolumes* volumes = nullptr;                   // the mass-storage player's free space; null: not checked
};

// Where a listed file goes, from the package's "firmware.inf".
enum class Destination { Found, Unreadable, Missing };
const char* FileSetSection(const UpdateContext& ctx);
// The cache folder's copy of a package file, as it was extracted.
std::string CacheFile(const std::string& cacheFolder, const InstallJob& job, const std::string& name);
Destination LookUpDestination(const std::string& infHostPath, const std::string& section, const std::string& name,
                              std::string& destination);

// Mass storage: the folders of `destination` (each may end in "<h>"); 0 when `drivePath` is empty.
int CreatePlayerFolders(IFileSystem& files, const std::string& drivePath, const std::string& destination);
// Puts the cache file in place of the player's file, verified, before the
// old one goes; the cache file stays for a "Retry" until the whole install
// has succeeded. 1 on success.
int MoveFileToPlayer(IFileSystem& files, const std::string& source, const std::string& destination);

// Installs the job's files in list order for mass-storage, MTP and legacy-library players.
void InstallWorker(const InstallJob& job, const InstallServices& services, IInstallSink& sink);

// Bulk-pipe players: each listed file through the pipes to its end packet, in
// list order, the bar following each file's percentage.
void DirectUploadWorker(const InstallJob& job, const InstallServices& services, CBulkPlayer& bulk, IInstallSink& sink);

// The direct (bulk-pipe) upload's percentage: truncated, limited to 0..100; -1 for a zero total.
int DirectPercent(unsigned long long total, unsigned long long done);
// "%2d %%" while steps remain; "100 %" when all are done.
std::string StepText(int percent, bool last);
