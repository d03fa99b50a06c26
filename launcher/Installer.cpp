/*
 * Puts downloaded update entries in place. Run first checks every download for size, MD5 and the
 * maker's signature, so a bad file fails before anything changes. It then starts a journal and
 * installs file entries in list order; each existing target is backed up into the backup folder
 * and journaled before it changes. Any later failure undoes the journal through RollBackAndFail,
 * which also stores the reason in end_. After all files, the journal is finished, registry lines
 * are applied and the first needed package is started. UndoInterruptedInstall replays a journal
 * left by a killed run.
 */
#include "Installer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FileDigest.h"
#include "HostList.h"
#include "InstallJournal.h"
#include "LauncherRecord.h"
#include "LauncherStart.h"
#include "RegistryLines.h"
#include "UpdatePlan.h"
#include "platform/Platform.h"
#include "platform/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBackupFolderName = "cFWOLD";
constexpr const char* kLauncherName = "FwLauncher.exe";
constexpr const char* kNewLauncherName = "FwLauncher.ex_";

// Searching resumes after the inserted text, so a replacement that contains `from` is not replaced
// again.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Programs arrive as plain downloads: an ELF file gets its execute bits.
void MakeRunnableIfProgram(const std::string& host) {
  // A file shorter than four bytes leaves zeros here and is not treated as a program.
  char magic[4] = {};
  std::ifstream(host, std::ios::binary).read(magic, sizeof magic);
  std::error_code ec;
  if (std::string(magic, 4) == "\x7f" "ELF")
    fs::permissions(host, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
}

// A member path that stays inside the folder it is extracted into.
bool SafeMemberName(const std::string& name) {
  // Rejects absolute paths, colons, control characters and any ".." component, with either slash
  // as a separator: "a/../b" fails, while "a/..b" passes.
  if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos) return false;
  std::string part;
  // The appended "/" makes the last component go through the same ".." check.
  for (const char c : name + "/") {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (part == "..") return false;
    part.clear();
  }
  return true;
}

class CInstaller {
 public:
  // journal_ is built from backupFolder_, which is initialised first because it is declared before
  // journal_.
  explicit CInstaller(InstallJob& job)
      : job_(job), files_(*job.platform.fileSystem), backupFolder_(BackupFolderOf(job.workFolder)),
        journal_(Host(backupFolder_ + "\\" + CInstallJournal::kFileName)) {}

  InstallEnd Run() {
    // The folder must exist before journal_.Begin, since the journal lives in it. Recording it in
    // outcome lets the hand-off remove it.
    CreateFolderPath(files_, backupFolder_);
    job_.outcome.backupFolder = backupFolder_;
    for (const UpdateEntry& e : job_.entries)
      if (Downloaded(e) && !Verified(e)) return Fail(kBadFile);
    if (!journal_.Begin()) return Fail(kCannotReplace);
    for (std::size_t i = 0; i < job_.entries.size(); ++i)
      if (!InstallFile(i)) return end_;
    // The journal is gone before the registry and package steps, so those steps are never undone.
    journal_.Finish();
    ApplyRegistryLines();
    return StartPackage();
  }

 private:
  std::string Host(const std::string& systemPath) const { return files_.HostPath(systemPath); }
  void LetMessageThrough() {
    if (job_.letMessageThrough) job_.letMessageThrough();
  }

  static bool Downloaded(const UpdateEntry& e) { return NextDownload({e}, 0).has_value() && !e.downloadPath.empty(); }
  static std::string LocalFile(const UpdateEntry& e) {
    // Zipped file entries were saved with ".zip" appended to their download path.
    return e.kind == kFileEntry && e.zipped == 1 ? e.downloadPath + ".zip" : e.downloadPath;
  }

  // Listed size and MD5 (of a file that is not zipped), and the maker's signature.
  bool Verified(const UpdateEntry& e) {
    const std::string host = Host(LocalFile(e));
    std::error_code ec;
    const auto size = fs::file_size(host, ec);
    // A listed size of 0 or less is not checked; a missing file or empty host path fails.
    if (host.empty() || ec || (e.size > 0 && size != static_cast<std::uintmax_t>(e.size))) return false;
    // Zipped downloads skip the MD5 check, but every download still needs the maker's signature.
    if (!e.checksum.empty() && e.zipped != 1 && FileMd5Hex(host) != e.checksum) return false;
    return job_.platform.signature->IsSignedByMaker(host);
  }

  InstallEnd Fail(int reason) { return end_ = {false, reason}; }

  // Puts every backup back; the backups stay when one could not be.
  bool RollBackAndFail(int reason) {
    const bool whole = CInstallJournal::Undo(journal_.Path(), [this](const std::string& host) {
      job_.platform.modules->Register(host, true);
    });
    // Every installed flag is cleared, so the hand-off runs none of these files and no restart is
    // asked.
    for (UpdateEntry& e : job_.entries) e.installed = 0;
    job_.outcome.restartNeeded = false;
    // An empty backupFolder makes the hand-off skip its removal, so backups that could not be put
    // back stay on disk.
    if (!whole) job_.outcome.backupFolder.clear();
    Fail(reason);
    return false;
  }

  bool Backup(const std::string& targetHost, const std::string& backupName, bool module) {
    const std::string backup = Host(backupFolder_ + "\\" + backupName);
    // A backup is journaled only after its copy was verified, so Undo never restores a partial
    // backup.
    return CopyFileVerified(targetHost, backup) && journal_.Backup(targetHost, backup, module);
  }

  bool InstallFile(std::size_t i) {
    UpdateEntry& e = job_.entries[i];
    if (e.kind != kFileEntry || e.needed != 1) return true;
    LetMessageThrough();
    if (e.targetPath.empty()) return true;
    const std::string target = Host(e.targetPath);
    // The index keeps same-named entries apart: entries 3 and 7 named "a.so" back up to "3_a.so"
    // and "7_a.so".
    const std::string backupName = std::to_string(i) + "_" + e.name;   // entries of one name never share a backup
    std::error_code ec;
    const bool exists = !target.empty() && fs::exists(target, ec);
    if (e.mode == kRemoveFile) {
      // A module that will not unregister, a missing target or a failed backup leaves the file in
      // place and still counts as success, without setting installed.
      if (e.registerModule == 1 && !job_.platform.modules->Register(target, false)) return true;
      if (!exists || !Backup(target, backupName, e.registerModule == 1)) return true;
      fs::remove(target, ec);
    } else if (e.registerModule == 1) {
      if (exists) {
        job_.platform.modules->Register(target, false);
        if (!Backup(target, backupName, true)) {
          // The old module is registered again before the rollback, since it was unregistered but
          // never backed up.
          job_.platform.modules->Register(target, true);
          return RollBackAndFail(kCannotReplace);
        }
      }
      if (!CopyOrExtract(e, e.targetPath, i)) return false;
      // A module that will not register (or crashes) is not kept in place of a working one.
      if (!job_.platform.modules->Register(target, true)) return RollBackAndFail(kBadFile);
    } else if (exists && e.name == kLauncherName) {
      // The running launcher stays; the updater puts the new one in place at its next start.
      if (!CopyOrExtract(e, Replaced(e.targetPath, kLauncherName, kNewLauncherName), i)) return false;
    } else {
      if (exists && !Backup(target, backupName, false)) return RollBackAndFail(kCannotReplace);
      if (!CopyOrExtract(e, e.targetPath, i)) return false;
    }
    // A restart is asked only for entries that were actually put in place.
    if (e.reboot == 1) job_.outcome.restartNeeded = true;
    e.installed = 1;
    return true;
  }

  bool CopyOrExtract(const UpdateEntry& e, const std::string& targetPath, std::size_t i) {
    if (e.zipped == 1) return Extract(Host(e.downloadPath + ".zip"), targetPath, i);
    const std::string target = Host(targetPath);
    // The write is journaled before the copy starts, so Undo can remove the temporary file of a
    // copy that was cut short.
    if (target.empty() || !journal_.Writing(target)) return RollBackAndFail(kCannotReplace);
    // errno is read while the argument is evaluated, right after the copy, so ENOSPC maps to
    // kDiskFull.
    if (!CopyFileVerified(Host(e.downloadPath), target)) return RollBackAndFail(errno == ENOSPC ? kDiskFull : kBadFile);
    MakeRunnableIfProgram(target);
    return true;
  }

  // Every member under its stored path in the target's folder; a member that
  // would leave it, or a link, refuses the whole archive.
  bool Extract(const std::string& archive, const std::string& targetPath, std::size_t i) {
    CZipReader zip(archive);
    if (!zip.IsOpen() || !zip.First()) return RollBackAndFail(kBadFile);
    // The members land in the target's folder: "C:\A\b.exe" gives "C:\A", and the stored names,
    // not the entry's name, decide the file names.
    const std::string folder = targetPath.substr(0, targetPath.rfind('\\'));
    std::vector<std::string> names;
    // All names are checked before any member is written, so a bad archive fails with nothing
    // extracted.
    for (bool at = true; at; at = zip.Next()) {
      names.push_back(zip.StoredName());
      if (!SafeMemberName(names.back()) || zip.IsLink()) return RollBackAndFail(kBadFile);
    }
    std::size_t member = 0;
    // The second pass walks the members in the same order, so names[member] matches; the tag
    // "i.member" keeps their backup names apart.
    for (bool at = zip.First(); at; at = zip.Next(), ++member)
      if (!ExtractMember(zip, folder, names[member], std::to_string(i) + "." + std::to_string(member))) return false;
    return true;
  }

  bool ExtractMember(CZipReader& zip, const std::string& folder, const std::string& stored, const std::string& tag) {
    std::string relative = Replaced(stored, "/", "\\");
    const bool isFolder = relative.back() == '\\';
    while (!relative.empty() && relative.back() == '\\') relative.pop_back();
    if (relative.empty()) return true;
    const std::string systemPath = folder + "\\" + relative;
    if (isFolder) {
      CreateFolderPath(files_, systemPath);
      return true;
    }
    CreateFolderPath(files_, systemPath.substr(0, systemPath.rfind('\\')));
    std::string target = Host(systemPath);
    const std::string name = relative.substr(relative.rfind('\\') + 1);
    std::error_code ec;
    // An existing launcher file is left alone, and the member is written to the ".ex_" name
    // instead.
    if (name == kLauncherName && fs::exists(target, ec)) target = Host(Replaced(systemPath, kLauncherName, kNewLauncherName));
    if (target.empty()) return RollBackAndFail(kBadFile);
    if (fs::exists(target, ec) && !Backup(target, tag + "_" + name, false)) return RollBackAndFail(kCannotReplace);
    const std::string part = TemporaryPathFor(target);
    if (!journal_.Writing(target)) return RollBackAndFail(kCannotReplace);
    CZipReader::Copy copy = zip.ExtractTo(part);
    if (copy != CZipReader::Copy::kOk) copy = zip.ExtractTo(part);   // once more
    // errno is saved before remove and rename can change it, so a failed write can still be
    // reported as disk full.
    const int error = errno;
    // Extracting to a temporary file and renaming it replaces the target in one step; on failure
    // the temporary file is removed.
    if (copy != CZipReader::Copy::kOk || std::rename(part.c_str(), target.c_str()) != 0) {
      fs::remove(part, ec);
      return RollBackAndFail(copy == CZipReader::Copy::kWriteFailed && error == ENOSPC ? kDiskFull : kBadFile);
    }
    MakeRunnableIfProgram(target);
    return true;
  }

  // The lines of "registry.update" as it now is in the work folder, when the maker signed it.
  void ApplyRegistryLines() {
    const std::string list = Host(job_.workFolder + "\\" + kRegistryListName);
    std::error_code ec;
    // An absent list is created empty, and the size test below then skips it.
    if (!fs::exists(list, ec)) std::ofstream(list, std::ios::binary);
    if (fs::file_size(list, ec) > 0 && job_.platform.signature->IsSignedByMaker(list)) {
      std::ifstream in(list, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Parsed lines are appended to the entries, so the loop below applies their registry entries
      // along with the listed ones.
      for (UpdateEntry& line : ParseUpdateList(text)) job_.entries.push_back(std::move(line));
    }
    for (const UpdateEntry& e : job_.entries) {
      if (e.kind != kRegistryEntry) continue;
      LetMessageThrough();
      ApplyRegistryEntry(*job_.platform.registry, e);
    }
  }

  InstallEnd StartPackage() {
    for (const UpdateEntry& e : job_.entries) {
      // Only the first needed package is started. If it will not start, the run ends not done with
      // reason 0.
      if (e.kind != kPackageEntry || e.needed == 0) continue;
      LetMessageThrough();
      if (!RunFile(job_.platform, e.downloadPath, "")) return Fail(kNoFailure);
      // The updater is then not started by the hand-off.
      job_.outcome.runMainAfter = false;
      break;
    }
    return end_ = {true, kNoFailure};
  }

  InstallJob& job_;
  IFileSystem& files_;
  std::string backupFolder_;
  CInstallJournal journal_;
  InstallEnd end_;
};

}  // namespace

std::string BackupFolderOf(const std::string& workFolder) { return workFolder + "\\" + kBackupFolderName; }

InstallEnd InstallEntries(InstallJob& job) { return CInstaller(job).Run(); }

bool UndoInterruptedInstall(PlatformContext& platform, const std::string& workFolder) {
  const std::string journal =
      platform.fileSystem->HostPath(BackupFolderOf(workFolder) + "\\" + CInstallJournal::kFileName);
  // An empty journal host path counts as nothing to undo.
  return journal.empty() ||
         CInstallJournal::Undo(journal, [&platform](const std::string& host) { platform.modules->Register(host, true); });
}
