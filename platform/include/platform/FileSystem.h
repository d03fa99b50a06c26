#pragma once
#include <memory>
#include <string>

class IVolumes;

// Paths as the system forms them ("X:\a\b", or a host folder with "\" parts) on the host.
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // "X:\a\b" (either case, "\" or "/") -> the volume's folder + "/a/b", never
  // above that folder ("..", as the system does at a drive root, stops
  // there); "" when no volume has the letter. Any other path: "\" -> "/",
  // and "" when a part is "..", which could leave the folder it was built on.
  virtual std::string HostPath(const std::string& systemPath) = 0;

  // The file operations take system paths; false when the path has no host
  // place or the operation failed.
  bool Exists(const std::string& systemPath);
  bool CreateFolder(const std::string& systemPath);   // one level, as the system's CreateDirectory
  bool DeleteFile(const std::string& systemPath);     // a plain file only
  // Puts a copy of `from` in place of `to` (see CopyFileVerified); `from` stays.
  bool ReplaceFile(const std::string& from, const std::string& to);
  // The hidden attribute: the FAT attribute byte where the file system has
  // one, else the folder's ".hidden" list (how simulated folder volumes and
  // other file systems record it).
  bool SetHidden(const std::string& systemPath);
  bool IsHidden(const std::string& systemPath);
};

// `installFolder` (a host folder, the programs' own): there a system program
// name "NAME.exe" is the host file "NAME" (see HostProgramName).
std::unique_ptr<IFileSystem> CreateHostFileSystem(IVolumes& volumes, std::string installFolder = "");
// The folder of the running program: where the system's programs are installed.
std::string OwnInstallFolder();

// Programs on Linux carry no ".exe": the system's program name "NAME.exe"
// (any letter case) is the host file "NAME". Lists and logic keep the
// system's names; this is the one place that turns them into host names.
std::string HostProgramName(const std::string& systemName);

// Copies to a temporary name beside `to`, flushes it, reads it back from the
// medium and compares its CRC-32 with the source's, then renames it over
// `to`, with the source's permission bits. Until then an old `to` stays as
// it was; on failure no temporary file is left, `to` is untouched and errno
// tells why.
bool CopyFileVerified(const std::string& hostFrom, const std::string& hostTo);
// The hidden name beside a file under which its new bytes are written before the rename.
std::string TemporaryPathFor(const std::string& hostPath);
// The hidden mark on a host path.
bool SetHostHidden(const std::string& hostPath);
bool IsHostHidden(const std::string& hostPath);
