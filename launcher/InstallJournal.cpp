/*
 * Keeps a line-based journal of an installation in progress. Begin truncates it, Backup and
 * Writing each append one tab-separated record and fsync it before the caller changes anything,
 * and Finish deletes it. Undo reads the records newest first, removes temporary files left by
 * writes, and copies each existing backup over its target, re-registering modules. The journal is
 * deleted only when every restore succeeded, so a failed undo can be retried by the next run.
 */
#include "InstallJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"

namespace {

constexpr char kModule = 'M';
constexpr char kPlain = 'F';
constexpr char kWriting = 'W';

bool AppendDurably(const std::string& path, const std::string& text, int flags) {
  // Each append opens, writes and fsyncs on its own, so a record is on disk before the call
  // returns; a short write counts as failure.
  CUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600));
  if (fd.Get() < 0) return false;
  return ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd.Get()) == 0;
}

struct Record {
  char kind = kPlain;
  std::string target, backup;
};

// "F|M|W <TAB> target <TAB> backup" per line; a line cut short by a kill is passed over.
std::vector<Record> ReadRecords(const std::string& path) {
  std::vector<Record> records;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // A line without a kind letter and two tabs, such as one cut before its second tab, is
    // skipped. The backup field is everything after the second tab.
    const auto first = line.find('\t'), second = line.find('\t', first + 1);
    if (line.size() < 3 || std::string("FMW").find(line[0]) == std::string::npos || second == std::string::npos) continue;
    records.push_back({line[0], line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return records;
}

}  // namespace

bool CInstallJournal::Begin() { return AppendDurably(path_, "", O_TRUNC); }

bool CInstallJournal::Backup(const std::string& target, const std::string& backup, bool module) {
  return AppendDurably(path_, std::string(1, module ? kModule : kPlain) + "\t" + target + "\t" + backup + "\n", O_APPEND);
}

bool CInstallJournal::Writing(const std::string& target) {
  return AppendDurably(path_, std::string(1, kWriting) + "\t" + target + "\t\n", O_APPEND);
}

void CInstallJournal::Finish() {
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

bool CInstallJournal::Undo(const std::string& journalHostPath,
                           const std::function<void(const std::string&)>& reRegister) {
  std::error_code ec;
  // A missing journal means nothing to undo, which counts as success.
  if (!std::filesystem::exists(journalHostPath, ec)) return true;
  const std::vector<Record> records = ReadRecords(journalHostPath);
  bool whole = true;
  // Newest first, so when one target was backed up twice, its oldest content is the last one
  // restored.
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (r->kind == kWriting) {
      // A write record's temporary file is removed whether or not that write had finished.
      std::filesystem::remove(TemporaryPathFor(r->target), ec);
      continue;
    }
    // Backups are whole once recorded; one that is gone cannot be put back, and was never needed.
    if (!std::filesystem::exists(r->backup, ec)) continue;
    if (!CopyFileVerified(r->backup, r->target)) {
      whole = false;
      continue;
    }
    // A module is re-registered only after its old file was successfully copied back.
    if (r->kind == kModule && reRegister) reRegister(r->target);
  }
  if (whole) std::filesystem::remove(journalHostPath, ec);
  return whole;
}
