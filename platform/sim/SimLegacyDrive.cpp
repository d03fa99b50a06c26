/*
 * Keeps a drive as two maps keyed by normalized path: folders map to their names as given, and
 * files to their bytes and DOS time. Each operation first turns its path into a key, so case and
 * separators don't matter. The root is the empty key, and Clear rebuilds it.
 */
#include "sim/SimLegacyDrive.h"

std::string CSimLegacyDrive::Key(const std::string& path) {
  std::string key, part;
  auto flush = [&] {
    if (part.empty()) return;
    if (!key.empty()) key += '\\';
    key += part;
    part.clear();
  };
  // Either separator ends a part, and empty parts are dropped: "music//Track.mp3/" gives
  // "MUSIC\TRACK.MP3". Only ASCII a-z are upper-cased.
  for (char c : path) {
    if (c == '\\' || c == '/') flush();
    else part += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  flush();
  return key;
}

std::string CSimLegacyDrive::Parent(const std::string& key) {
  const auto slash = key.rfind('\\');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

std::string CSimLegacyDrive::LastName(const std::string& path) {
  std::string trimmed = path;
  while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  const auto slash = trimmed.find_last_of("\\/");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool CSimLegacyDrive::MakeFolder(const std::string& path) {
  const std::string key = Key(path);
  // An existing file at the key blocks the folder. A parent that is a file fails the parent check.
  if (key.empty() || !folders_.count(Parent(key)) || folders_.count(key) || files_.count(key)) return false;
  folders_[key] = LastName(path);
  return true;
}

bool CSimLegacyDrive::RemoveFolder(const std::string& path) {
  const std::string key = Key(path);
  // The empty key is the root, so the root is refused.
  if (key.empty() || !folders_.count(key)) return false;
  auto list = List(path);
  if (!list || !list->empty()) return false;
  folders_.erase(key);
  return true;
}

bool CSimLegacyDrive::CreateFile(const std::string& path, std::uint32_t dosTime) {
  const std::string key = Key(path);
  // An existing file at the key is replaced by an empty one with the new time. A folder of that
  // name makes the call fail.
  if (key.empty() || !folders_.count(Parent(key)) || folders_.count(key)) return false;
  files_[key] = FileData{LastName(path), {}, dosTime};
  return true;
}

bool CSimLegacyDrive::DeleteFile(const std::string& path) { return files_.erase(Key(path)) != 0; }

std::vector<std::uint8_t>* CSimLegacyDrive::File(const std::string& path) {
  auto it = files_.find(Key(path));
  return it == files_.end() ? nullptr : &it->second.bytes;
}

std::uint32_t CSimLegacyDrive::FileTime(const std::string& path) const {
  auto it = files_.find(Key(path));
  return it == files_.end() ? 0 : it->second.dosTime;
}

std::optional<std::vector<SimLegacyEntry>> CSimLegacyDrive::List(const std::string& path) const {
  const std::string key = Key(path);
  if (!folders_.count(key)) return std::nullopt;
  std::vector<SimLegacyEntry> entries;
  for (const auto& [k, name] : folders_)
    if (!k.empty() && Parent(k) == key) entries.push_back({name, true, 0, 0});
  for (const auto& [k, file] : files_)
    if (Parent(k) == key)
      entries.push_back({file.name, false, static_cast<std::uint32_t>(file.bytes.size()), file.dosTime});
  return entries;
}

std::uint64_t CSimLegacyDrive::UsedBytes() const {
  std::uint64_t used = 0;
  for (const auto& [key, file] : files_) used += file.bytes.size();
  return used;
}

void CSimLegacyDrive::Clear() {
  folders_ = {{"", ""}};
  files_.clear();
}
