// The storage of a simulated MTP player: a host folder. What a host folder
// cannot hold (hidden marks, object metadata) goes to a journal inside it.
#include "sim/SimMediaStorage.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A child name, never a path: nothing may reach outside the storage folder.
bool PlainName(const std::string& name) {
  // The separator set has an explicit length of 3 so the NUL byte is part of it; a plain literal
  // would end before it. Refusing the journal's own name keeps it away from every method that
  // takes a name.
  return !name.empty() && name != "." && name != ".." && name != kSimMtpJournal &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Low 32 bits first, then high, in brace order: 6442450944 (0x180000000) gives {0x80000000, 1}.
SizeHalves Halves(std::uint64_t bytes) {
  return {static_cast<std::uint32_t>(bytes & 0xFFFFFFFFu), static_cast<std::uint32_t>(bytes >> 32)};
}

// Holds the player's shared mutex for its whole life, so a load, edit and Save through one
// instance never interleaves with another storage of the same player. A missing, unparsable or
// non-object file loads as an empty object.
class CJournal {
 public:
  explicit CJournal(const SimMtpPlace& place)
      : lock_(*place.journalLock), file_(fs::path(place.player->storageFolder) / kSimMtpJournal) {
    std::ifstream in(file_);
    if (in) data_ = json::parse(in, nullptr, false);
    if (!data_.is_object()) data_ = json::object();
  }
  json& operator[](const char* key) { return data_[key]; }
  // Unlike operator[], this never inserts the key; an absent key gives a shared null value, so
  // callers can test it with is_object.
  const json& Get(const char* key) const {
    static const json none;
    auto it = data_.find(key);
    return it == data_.end() ? none : *it;
  }
  // Writing to a ".new" sibling and renaming it over the journal leaves the old journal whole when
  // the write fails; the inner scope closes the stream before the rename.
  bool Save() {
    const fs::path temp = file_.string() + ".new";
    {
      std::ofstream out(temp, std::ios::trunc);
      if (!(out << data_.dump(2) << '\n')) return false;
    }
    std::error_code ec;
    fs::rename(temp, file_, ec);
    return !ec;
  }

 private:
  std::lock_guard<std::mutex> lock_;
  fs::path file_;
  json data_;
};

class CSimMtpGlobals : public IMediaStorageGlobals {
 public:
  explicit CSimMtpGlobals(SimMtpPlace place) : place_(std::move(place)) {}

  std::optional<SizeHalves> TotalSize() override { return Bytes(place_.player->totalBytes, false); }
  std::optional<SizeHalves> TotalFree() override { return Bytes(place_.player->freeBytes, true); }

  // Deletes every entry of the storage folder, the journal included, so hidden marks and object
  // records go too. A folder that cannot be listed sets ec, skips the loop and fails on the last
  // line.
  HResult Initialize(std::uint32_t) override {
    if (place_.Fails("format-fails")) return mdm::E_FAIL;
    // std::mutex is not recursive: no CJournal may be made while this lock is held.
    std::lock_guard lock(*place_.journalLock);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(place_.player->storageFolder, ec)) {
      fs::remove_all(entry.path(), ec);
      if (ec) return mdm::E_FAIL;
    }
    return ec ? mdm::E_FAIL : mdm::S_OK;
  }

 private:
  std::optional<SizeHalves> Bytes(const std::optional<std::uint64_t>& fixed, bool free) {
    if (place_.Fails("sizes-fail")) return std::nullopt;
    if (fixed) return Halves(*fixed);
    struct statvfs fsInfo {};
    if (statvfs(place_.player->storageFolder.c_str(), &fsInfo) != 0) return std::nullopt;
    // The block count is widened to 64 bits before the multiply: 262144 blocks of 4096 bytes give
    // 1073741824.
    return Halves(std::uint64_t{free ? fsInfo.f_bavail : fsInfo.f_blocks} * fsInfo.f_frsize);
  }

  SimMtpPlace place_;
};

// One node of the player's storage, named by its path relative to the storage folder; the empty
// path is the root. Each method asks the board again, because the player can be unplugged between
// calls.
class CSimMtpStorage : public IMediaStorage {
 public:
  CSimMtpStorage(SimMtpPlace place, fs::path relative) : place_(std::move(place)), relative_(std::move(relative)) {}

  std::shared_ptr<IMediaStorageGlobals> Globals() override {
    return place_.Live() ? std::make_shared<CSimMtpGlobals>(place_) : nullptr;
  }

  std::shared_ptr<IMediaStorage> ChildByName(const std::string& name) override {
    std::error_code ec;
    if (!place_.Live() || !PlainName(name) || !fs::exists(Host() / name, ec)) return nullptr;
    return Child(name);
  }

  std::optional<std::uint32_t> Attributes() override {
    std::error_code ec;
    if (!place_.Live()) return std::nullopt;
    const fs::file_status status = fs::status(Host(), ec);
    if (ec) return std::nullopt;
    const std::uint32_t kind = fs::is_directory(status) ? kStorageAttrFolder : 0;
    CJournal journal(place_);
    const json& marks = journal.Get("attributes");
    const auto mark = marks.is_object() ? marks.find(Key()) : marks.end();
    // The folder bit comes from the host and the rest from an unsigned journal mark under this
    // node's key: a stored 2 on a folder gives kStorageAttrFolder | 2.
    return kind | (mark != marks.end() && mark->is_number_unsigned() ? mark->get<std::uint32_t>() : 0u);
  }

  // The root cannot be marked, and the folder bit is never stored because Attributes reads it from
  // the host.
  HResult SetAttributes(std::uint32_t attributes) override {
    if (!place_.Live() || relative_.empty()) return mdm::E_FAIL;
    CJournal journal(place_);
    journal["attributes"][Key()] = attributes & ~kStorageAttrFolder;
    return journal.Save() ? mdm::S_OK : mdm::E_FAIL;
  }

  std::shared_ptr<IMediaStorage> InsertFolder(const std::string& name) override {
    std::error_code ec;
    if (place_.Fails("folder-fails") || !PlainName(name) || !IsFolder()) return nullptr;
    // create_directory returns false for an existing name, so that case gives null, not the
    // existing folder.
    return fs::create_directory(Host() / name, ec) ? Child(name) : nullptr;
  }

  HResult InsertFile(const std::string& sourcePath, const std::string& name, bool overwrite) override {
    return Copy(sourcePath, name, overwrite) ? mdm::S_OK : mdm::E_FAIL;
  }

  // The fault applies to every object: the file and its journal record stay, the player is
  // unplugged, and the call still fails.
  HResult InsertObject(const std::string& sourcePath, const std::string& name, const MediaMetadata& metadata) override {
    const bool restarts = place_.Fails("restarts-on-firmware");
    if (!Copy(sourcePath, name, false)) return mdm::E_FAIL;
    {
      CJournal journal(place_);
      // The scope ends the journal and releases the player's lock before the board is touched.
      journal["objects"].push_back({{"path", (relative_ / name).generic_string()}, {"metadata", metadata}});
      if (!journal.Save()) return mdm::E_FAIL;
    }
    if (!restarts) return mdm::S_OK;
    place_.board->SetPlugged(place_.player->id, false);   // gone before it answers
    return mdm::E_FAIL;
  }

 private:
  fs::path Host() const { return fs::path(place_.player->storageFolder) / relative_; }
  std::string Key() const { return relative_.generic_string(); }
  bool IsFolder() const {
    std::error_code ec;
    return fs::is_directory(Host(), ec);
  }
  std::shared_ptr<IMediaStorage> Child(const std::string& name) const {
    return std::make_shared<CSimMtpStorage>(place_, relative_ / name);
  }

  bool Copy(const std::string& sourcePath, const std::string& name, bool overwrite) {
    if (place_.Fails("send-fails") || !PlainName(name) || !IsFolder()) return false;
    const fs::path target = Host() / name;
    std::error_code ec;
    // Overwriting is decided here, so the copy below may replace the target.
    if (fs::is_directory(target, ec) || (!overwrite && fs::exists(target, ec))) return false;
    return fs::copy_file(sourcePath, target, fs::copy_options::overwrite_existing, ec) && !ec;
  }

  SimMtpPlace place_;
  fs::path relative_;
};

}  // namespace

std::shared_ptr<IMediaStorage> OpenSimMtpRoot(const SimMtpPlace& place) {
  std::error_code ec;
  if (!place.Live() || place.player->storageFolder.empty() || !fs::is_directory(place.player->storageFolder, ec))
    return nullptr;
  return std::make_shared<CSimMtpStorage>(place, fs::path());
}
