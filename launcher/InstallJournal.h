#pragma once
#include <functional>
#include <string>

// The record of an installation in progress: each backup is written down,
// flushed, before its target changes, so that a run killed halfway can be
// undone by the next one. It lives beside the backups it names.
class CInstallJournal {
 public:
  static constexpr const char* kFileName = "install.journal";

  explicit CInstallJournal(std::string hostPath) : path_(std::move(hostPath)) {}
  bool Begin();   // an empty journal, on the disk
  // `target` is about to change; its old bytes are in `backup`. `module`: register the old file again on undo.
  bool Backup(const std::string& target, const std::string& backup, bool module);
  // New bytes are about to be written beside `target` (see TemporaryPathFor).
  bool Writing(const std::string& target);
  void Finish();   // the installation is complete: nothing to undo
  const std::string& Path() const { return path_; }

  // Puts every recorded backup back, the last first, calling `reRegister` for
  // modules, and removes what a cut-short write left. True when each backup
  // was restored (or there was none); then the journal is gone, else it stays
  // for the next try.
  static bool Undo(const std::string& journalHostPath, const std::function<void(const std::string&)>& reRegister);

 private:
  std::string path_;
};
