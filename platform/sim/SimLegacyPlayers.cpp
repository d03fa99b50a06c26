// The maker's legacy-player driver, simulated behind the device-I/O port.
//
// World section "legacyPlayers", one object per player:
//   "id"           the player's name on the device board (required)
//   "connection"   1: an interface of the driver's class (default); 2: a numbered device "\\.\OVXFTR<n>"
//   "number"       the digit n of a numbered device (0..9, default 0)
//   "name"         descriptor 0 and the device name (default "Corvan Player")
//   "manufacturer" the manufacturer name (default "Corvan")
//   "version"      descriptor 3: [major, minor] (2.07 is [2, 7]) or {"bytes": [...]} as raw bytes
//   "variant"      descriptor 8 (low nibble); absent: the player has no descriptor 8
//   "drives", "totalSpace", "freeSpace"   (defaults 1, 65536, 65536)
//   "imageOut"     a file (relative to the world) that receives the image at each start-update
//   "plugged", "faults"   as on every device of the board; faults:
//     "remove-during-write"  the first WriteFile fails and the player is unplugged
//     "short-write"          WriteFile stores only half of what it is given
//     "start-update-fails"   the start-update command is not answered
//     "refuse-fat"           the raw FAT commands are not answered
//     "short-response"       command answers come back 4 bytes short
#include "sim/SimLegacyPlayers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "platform/AsciiText.h"
#include "platform/DeviceEvent.h"
#include "sim/SimLegacyDrive.h"

namespace {

using nlohmann::json;

// The driver's side of the records: codes, commands and offsets as the driver reads them.
constexpr const char* kInterfaceClass = kOvxInterfaceClass;
// A connection 2 player is opened by this prefix and its digit: number 3 gives a path ending in
// "OVXFTR3".
constexpr const char* kNumberedPrefix = "\\\\.\\OVXFTR";
// The control codes Control answers. kCommand carries the fixed-size request and response records;
// the others stand alone.
enum : std::uint32_t {
  kCommand = 0x22E00C,
  kResetCount = 0x22E010,
  kCount = 0x22E014,
  kDeviceName = 0x22E018,
  kManufacturer = 0x22E01C,
  kRegisterEvent = 0x222800,
  kForgetEvent = 0x222804,
};
// A request has its name area at offset 8 for 1024 bytes, ending at kLastParam (1032). A
// descriptor's data runs from 12 for 256 bytes, up to its length at 268.
constexpr std::size_t kRequestSize = 1036, kResponseSize = 264, kNameArea = 1024, kDataArea = 256;
constexpr std::size_t kParam1 = 4, kParam2 = 8, kParam3 = 12, kDescriptorLength = 268, kLastParam = 1032;
// In a response the status is at 0, the value or the 256-byte data area at 4, and the descriptor
// length at 260, just after that area.
constexpr std::size_t kRespValue = 4, kRespDescriptorLength = 260;
constexpr std::uint32_t kRawRecordParam = 3;

// Little-endian: the bytes 0C E0 22 00 read as 0x22E00C.
std::uint32_t Get32(const std::uint8_t* at) {
  return at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint32_t DosNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // DOS dates count years from 1980, and times store seconds halved: 14:30:07 gives the time (14
  // << 11) | (30 << 5) | 3. The date goes in the high half.
  const unsigned date = ((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday;
  const unsigned time = (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2);
  return (date << 16) | time;
}

// A failed command is a default Reply: status 0 with everything else zero, and that is what the
// response carries.
struct Reply {
  std::uint32_t status = 0;
  std::uint32_t value = 0;
  std::vector<std::uint8_t> data;   // the data area instead of the value
  std::uint32_t descriptorLength = 0;

  static Reply Done(bool ok) {
    Reply r;
    r.status = ok ? 1 : 0;
    return r;
  }
  static Reply Value(std::uint32_t v) {
    Reply r = Done(true);
    r.value = v;
    return r;
  }
  static Reply Data(std::vector<std::uint8_t> bytes) {
    Reply r = Done(true);
    r.data = std::move(bytes);
    return r;
  }
};

struct Player {
  // From the world.
  std::string id;
  int connection = 1;
  int number = 0;
  std::string name = "Corvan Player";
  std::string manufacturer = "Corvan";
  std::uint32_t drives = 1;
  std::uint32_t totalSpace = 65536;
  std::uint32_t freeSpace = 65536;
  std::string imageOut;

  // The driver's state.
  mutable std::mutex mutex;
  // A handle compares this with the value it took at Open, so an unplug followed by a replug still
  // fails the older handles.
  std::uint64_t generation = 0;   // every removal ends the handles opened before it
  // Descriptors are keyed by the request's first two parameters. ReadPlayer fills (0,0) with the
  // name and its NUL, and (3,0) and (8,0) when the world gives them.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> descriptors;
  std::vector<CSimLegacyDrive> driveData;
  // The single open file as its drive number and the path as sent. It is shared by all handles of
  // the player.
  std::optional<std::pair<std::uint32_t, std::string>> openFile;
  std::uint32_t position = 0;
  // A snapshot taken by open-directory, so later drive changes don't show in it. dirCursor serves
  // plain reads; fatCursor serves raw and long-name reads.
  std::optional<std::vector<SimLegacyEntry>> listing;
  std::size_t dirCursor = 0;
  std::size_t fatCursor = 0;
  std::vector<std::uint8_t> image;
  bool imageSent = false;   // a start-update was accepted: the next write begins a new image
  std::uint32_t transferCount = 0;
  std::uint32_t dataSize = 0;
  std::map<std::uint32_t, std::vector<std::uint8_t>> fatSectors;
  // The value a handle registered. It is handed to SignalDeviceEvent once, at the next unplug.
  std::uint32_t removalEvent = 0;
  int commands = 0;
  int updatesStarted = 0;

  std::string InterfacePath() const {
    return "\\\\?\\usb#vid_0b70&pid_0a01#" + id + "#{83a8a520-3df0-11d4-9a3b-00aa00b881c3}";
  }
  std::string Path() const {
    return connection == 1 ? InterfacePath() : kNumberedPrefix + std::to_string(number);
  }
};

// ---- the world entry

std::vector<std::uint8_t> VersionBytes(const json& v) {
  if (v.is_object()) return v.at("bytes").get<std::vector<std::uint8_t>>();
  const auto parts = v.get<std::vector<int>>();
  if (parts.size() != 2 || parts[0] < 0 || parts[0] > 15 || parts[1] < 0 || parts[1] > 99)
    throw std::invalid_argument("\"version\" is [major 0..15, minor 0..99] or {\"bytes\": [...]}");
  // The minor is stored as two decimal digits in one byte: [2, 7] gives {0x07, 0x02, 0, 0}, and
  // [1, 45] gives {0x45, 0x01, 0, 0}.
  return {static_cast<std::uint8_t>(((parts[1] / 10) << 4) | (parts[1] % 10)), static_cast<std::uint8_t>(parts[0]),
          0, 0};
}

std::shared_ptr<Player> ReadPlayer(const SimWorld& world, const json& j) {
  auto p = std::make_shared<Player>();
  p->id = j.at("id").get<std::string>();
  p->connection = j.value("connection", 1);
  p->number = j.value("number", 0);
  if ((p->connection != 1 && p->connection != 2) || p->number < 0 || p->number > 9)
    throw std::invalid_argument("\"connection\" is 1 or 2 and \"number\" a digit");
  // The drive count sizes driveData at the end, so it is bounded here.
  if (j.value("drives", 1) < 1 || j.value("drives", 1) > 26) throw std::invalid_argument("\"drives\" is 1 to 26");
  p->name = j.value("name", p->name);
  p->manufacturer = j.value("manufacturer", p->manufacturer);
  p->drives = static_cast<std::uint32_t>(j.value("drives", 1));
  p->totalSpace = j.value("totalSpace", p->totalSpace);
  p->freeSpace = j.value("freeSpace", p->freeSpace);
  if (j.contains("imageOut")) p->imageOut = world.Resolve(j.at("imageOut").get<std::string>());
  std::vector<std::uint8_t> name(p->name.begin(), p->name.end());
  name.push_back(0);
  p->descriptors[{0, 0}] = name;
  if (j.contains("version")) p->descriptors[{3, 0}] = VersionBytes(j.at("version"));
  if (j.contains("variant"))
    p->descriptors[{8, 0}] = {static_cast<std::uint8_t>(j.at("variant").get<int>() & 0x0F), 0, 0, 0};
  for (const auto& [key, bytes] : p->descriptors)
    if (bytes.size() > kDataArea) throw std::invalid_argument("a descriptor holds at most 256 bytes");
  p->driveData.resize(p->drives);
  return p;
}

std::vector<std::shared_ptr<Player>> ReadPlayers(const SimWorld& world) {
  std::vector<std::shared_ptr<Player>> players;
  try {
    for (const auto& j : world.raw.value("legacyPlayers", json::array())) players.push_back(ReadPlayer(world, j));
  } catch (const std::exception& e) {
    // Any error in any entry, a missing "id" or a wrong JSON type included, becomes one WorldError
    // naming the section.
    throw WorldError(world.file, 0, std::string("legacyPlayers: ") + e.what());
  }
  return players;
}

// ---- the commands (the player's mutex is held)

class CCommands {
 public:
  CCommands(Player& p, const CSimDeviceBoard& board, const std::uint8_t* request)
      : p_(p), board_(board), req_(request) {}

  Reply Run() {
    // The first four request bytes select the command. An unknown number gets the failed default
    // reply.
    switch (Get32(req_)) {
      case 0: return GetDescriptor();
      case 1: return SetDescriptor();
      case 2: return Reply::Value(p_.drives);
      case 3: return OpenFile(false);
      case 4: return OpenFile(true);
      case 5: return Seek();
      // Commands 6, 7 and 8 report the open file's position, size and DOS time, and fail when no
      // file is open.
      case 6: return p_.openFile ? Reply::Value(p_.position) : Reply{};
      case 7: return OpenBytes() ? Reply::Value(static_cast<std::uint32_t>(OpenBytes()->size())) : Reply{};
      case 8: return p_.openFile ? Reply::Value(Drive()->FileTime(p_.openFile->second)) : Reply{};
      case 9: return CloseFile();
      case 10: return PathOp([](CSimLegacyDrive& d, const std::string& path) { return d.DeleteFile(path); });
      case 11: return OpenDir();
      case 12: return ReadDir();
      case 13: return CloseDir();
      case 14: return PathOp([](CSimLegacyDrive& d, const std::string& path) { return d.MakeFolder(path); });
      case 15: return PathOp([](CSimLegacyDrive& d, const std::string& path) { return d.RemoveFolder(path); });
      case 16: return Drive(Param(kParam1)) ? Reply::Value(p_.totalSpace) : Reply{};
      case 17: return FreeSpace();
      case 18:
      // Both numbers clear the drive given in the first parameter.
      case 21: return Format();
      case 19: return StartUpdate();
      case 20: return DataSize();
      case 22: return Fat() ? ReadLongName() : Reply{};
      case 23: return Fat() ? ReadRawRecord() : Reply{};
      case 24: return Fat() ? WriteFat() : Reply{};
      default: return {};
    }
  }

 private:
  std::uint32_t Param(std::size_t offset) const { return Get32(req_ + offset); }
  // With "refuse-fat" set, commands 22, 23 and 24 get the failed reply.
  bool Fat() const { return !board_.HasFault(p_.id, "refuse-fat"); }

  CSimLegacyDrive* Drive(std::uint32_t drive) { return drive < p_.driveData.size() ? &p_.driveData[drive] : nullptr; }
  CSimLegacyDrive* Drive() { return p_.openFile ? Drive(p_.openFile->first) : nullptr; }
  // Null when no file is open, or when the open file was deleted since: command 10 does not close
  // it.
  std::vector<std::uint8_t>* OpenBytes() { return p_.openFile ? Drive()->File(p_.openFile->second) : nullptr; }

  // The NUL-terminated path of the name area; empty when it has no end.
  std::optional<std::string> Name() const {
    const auto* area = req_ + kParam2;
    // A name that fills all 1024 bytes without a zero is refused, and the area is never read past.
    const auto* end = std::find(area, area + kNameArea, 0);
    if (end == area + kNameArea) return std::nullopt;
    return std::string(area, end);
  }

  template <typename Op>
  Reply PathOp(Op op) {
    auto name = Name();
    CSimLegacyDrive* drive = Drive(Param(kParam1));
    // The drive comes from the first parameter. An out-of-range drive or an unterminated name
    // fails without calling op.
    return Reply::Done(name && drive && op(*drive, *name));
  }

  Reply GetDescriptor() {
    auto it = p_.descriptors.find({Param(kParam1), Param(kParam2)});
    if (it == p_.descriptors.end()) return {};
    Reply r = Reply::Data(it->second);
    // The length tells the caller how many of the 256 data bytes belong to the descriptor.
    r.descriptorLength = static_cast<std::uint32_t>(it->second.size());
    return r;
  }

  Reply SetDescriptor() {
    const std::uint32_t length = Param(kDescriptorLength);
    if (length > kDataArea) return {};
    // Any (param1, param2) pair may be set, which creates the descriptor if needed. The bytes come
    // from offset 12 and the length from 268, so at most 256 are taken.
    p_.descriptors[{Param(kParam1), Param(kParam2)}].assign(req_ + kParam3, req_ + kParam3 + length);
    return Reply::Done(true);
  }

  Reply OpenFile(bool create) {
    auto name = Name();
    const std::uint32_t driveNumber = Param(kParam1);
    CSimLegacyDrive* drive = Drive(driveNumber);
    if (!name || !drive) return {};
    // Creating an existing file empties it, and opening a missing file without create fails. On
    // success the earlier open file is replaced and the position goes back to 0.
    if (create ? !drive->CreateFile(*name, DosNow()) : !drive->File(*name)) return {};
    // The open mode (at kLastParam) is not looked at: every file here opens for reading and writing.
    p_.openFile = {driveNumber, *name};
    p_.position = 0;
    return Reply::Done(true);
  }

  Reply Seek() {
    auto* bytes = OpenBytes();
    const std::uint32_t to = Param(kParam1);
    // Seeking to the exact end is allowed: a 100-byte file accepts 100 but not 101.
    if (!bytes || to > bytes->size()) return {};
    p_.position = to;
    return Reply::Done(true);
  }

  Reply CloseFile() {
    const bool was = p_.openFile.has_value();
    p_.openFile.reset();
    return Reply::Done(was);
  }

  Reply OpenDir() {
    auto name = Name();
    CSimLegacyDrive* drive = Drive(Param(kParam1));
    if (!name || !drive) return {};
    p_.listing = drive->List(*name);
    // Both cursors restart, so plain and raw reads each walk the new listing from its first entry.
    // A failed open still drops the old listing.
    p_.dirCursor = p_.fatCursor = 0;
    return Reply::Done(p_.listing.has_value());
  }

  Reply CloseDir() {
    const bool was = p_.listing.has_value();
    p_.listing.reset();
    return Reply::Done(was);
  }

  // A directory entry: the name at 0, the size at 240, the attributes at 244.
  Reply ReadDir() {
    if (!p_.listing || p_.dirCursor >= p_.listing->size()) return {};
    const SimLegacyEntry& e = (*p_.listing)[p_.dirCursor++];
    Reply r = Reply::Data(std::vector<std::uint8_t>(kDataArea));
    // At most 239 name bytes are copied, so byte 239 stays 0 and ends the name before the size.
    // 0x10 and 0x20 are the FAT directory and archive attribute bits.
    std::memcpy(r.data.data(), e.name.data(), std::min<std::size_t>(e.name.size(), 239));
    Put32(r.data.data() + 240, e.size);
    Put32(r.data.data() + 244, e.folder ? 0x10 : 0x20);
    return r;
  }

  // The next entry as a raw 32-byte FAT short record.
  Reply ReadRawRecord() {
    if (Param(kParam1) != kRawRecordParam || !p_.listing || p_.fatCursor >= p_.listing->size()) return {};
    const std::size_t index = p_.fatCursor++;
    const SimLegacyEntry& e = (*p_.listing)[index];
    Reply r = Reply::Data(std::vector<std::uint8_t>(kDataArea));
    std::uint8_t* rec = r.data.data();
    std::memset(rec, ' ', 11);
    const auto dot = e.name.rfind('.');
    // The name is split at its last dot: "Track01.mp3" becomes "TRACK01 MP3", and "a.b.c" keeps
    // the base "A.B" with the extension "C". A name with no dot gets a blank extension, and parts
    // are cut to 8 and 3 characters.
    const std::string base = e.name.substr(0, std::min(dot, e.name.size()));
    const std::string ext = dot == std::string::npos ? std::string() : e.name.substr(dot + 1);
    for (std::size_t i = 0; i < std::min<std::size_t>(base.size(), 8); ++i) rec[i] = UpperChar(base[i]);
    for (std::size_t i = 0; i < std::min<std::size_t>(ext.size(), 3); ++i) rec[8 + i] = UpperChar(ext[i]);
    rec[11] = e.folder ? 0x10 : 0x20;
    // The low half of dosTime is the time and the high half the date. They fill creation time and
    // date (14, 16), last-access date (18), and write time and date (22, 24).
    const auto time = static_cast<std::uint16_t>(e.dosTime), date = static_cast<std::uint16_t>(e.dosTime >> 16);
    Put16(rec + 14, time);
    Put16(rec + 16, date);
    Put16(rec + 18, date);
    Put16(rec + 22, time);
    Put16(rec + 24, date);
    // FAT clusters start at 2, so the first entry gets cluster 2 and the third gets 4.
    Put16(rec + 26, static_cast<std::uint16_t>(index + 2));
    Put32(rec + 28, e.size);
    return r;
  }

  // The long name of the record ReadFat gave last.
  Reply ReadLongName() {
    // Uses the entry just behind the raw cursor, so it fails before any raw read.
    if (!p_.listing || p_.fatCursor == 0) return {};
    const std::string& name = (*p_.listing)[p_.fatCursor - 1].name;
    Reply r = Reply::Data(std::vector<std::uint8_t>(kDataArea));
    std::memcpy(r.data.data(), name.data(), std::min<std::size_t>(name.size(), kDataArea - 1));
    return r;
  }

  Reply WriteFat() {
    // Each sector number keeps the latest 528 bytes sent for it, taken from offset 8.
    p_.fatSectors[Param(kParam1)].assign(req_ + kParam2, req_ + kParam2 + 528);
    return Reply::Done(true);
  }

  Reply FreeSpace() {
    CSimLegacyDrive* drive = Drive(Param(kParam1));
    if (!drive) return {};
    const std::uint64_t used = drive->UsedBytes();
    // The configured free space less the drive's file bytes, never below 0: 65536 with 5000 bytes
    // stored answers 60536, and with 70000 stored it answers 0.
    return Reply::Value(used >= p_.freeSpace ? 0 : static_cast<std::uint32_t>(p_.freeSpace - used));
  }

  Reply Format() {
    CSimLegacyDrive* drive = Drive(Param(kParam1));
    if (!drive) return {};
    // The open file is closed only when it is on the drive being cleared. An open listing is kept.
    if (p_.openFile && p_.openFile->first == Param(kParam1)) p_.openFile.reset();
    drive->Clear();
    return Reply::Done(true);
  }

  Reply StartUpdate() {
    // The fault or an empty image gives the failed reply and leaves imageSent unchanged. The image
    // file, when set, is overwritten each time.
    if (board_.HasFault(p_.id, "start-update-fails") || p_.image.empty()) return {};
    if (!p_.imageOut.empty())
      std::ofstream(p_.imageOut, std::ios::binary)
          .write(reinterpret_cast<const char*>(p_.image.data()), static_cast<std::streamsize>(p_.image.size()));
    p_.imageSent = true;
    ++p_.updatesStarted;
    return Reply::Done(true);
  }

  Reply DataSize() {
    const std::uint32_t size = Param(kParam1);
    // Only 1 to 65536 is accepted, and the size is stored and echoed back.
    if (size == 0 || size > 65536) return {};
    p_.dataSize = size;
    return Reply::Value(size);
  }

  Player& p_;
  const CSimDeviceBoard& board_;
  const std::uint8_t* req_;
};

// ---- an opened handle

class CSimLegacyHandle : public IDeviceHandle {
 public:
  CSimLegacyHandle(std::shared_ptr<Player> player, std::shared_ptr<CSimDeviceBoard> board, std::uint64_t generation)
      : p_(std::move(player)), board_(std::move(board)), generation_(generation) {}

  bool Control(std::uint32_t code, const void* in, std::size_t inSize, void* out, std::size_t outSize,
               std::size_t& returned) override {
    // returned is cleared first, so every failing path reports 0 bytes.
    returned = 0;
    std::lock_guard lock(p_->mutex);
    // A handle opened before the last unplug, or one whose player is unplugged, fails every code.
    if (!Alive()) return false;
    switch (code) {
      case kCommand: return Command(static_cast<const std::uint8_t*>(in), inSize, out, outSize, returned);
      case kResetCount:
        p_->transferCount = 0;
        return true;
      case kCount:
        // The count of bytes moved by Read and Write since the last reset, sent as 4 little-endian
        // bytes.
        if (!out || outSize < 4) return false;
        Put32(static_cast<std::uint8_t*>(out), p_->transferCount);
        returned = 4;
        return true;
      case kDeviceName: return Text(p_->name, out, outSize, returned);
      case kManufacturer: return Text(p_->manufacturer, out, outSize, returned);
      case kRegisterEvent:
      case kForgetEvent: return Event(code, in, inSize);
      default: return false;
    }
  }

  bool Read(void* buffer, std::size_t size, std::size_t& done) override {
    done = 0;
    std::lock_guard lock(p_->mutex);
    if (!Alive() || !p_->openFile || !buffer) return false;
    const auto* bytes = p_->driveData[p_->openFile->first].File(p_->openFile->second);
    if (!bytes) return false;
    // Capped at what is left after the position: with a 10-byte file, position 6 and size 8, done
    // is 4.
    done = std::min<std::size_t>(size, bytes->size() - std::min<std::size_t>(p_->position, bytes->size()));
    std::memcpy(buffer, bytes->data() + p_->position, done);
    p_->position += static_cast<std::uint32_t>(done);
    p_->transferCount += static_cast<std::uint32_t>(done);
    return true;
  }

  bool Write(const void* data, std::size_t size, std::size_t& done) override {
    done = 0;
    // Checked before taking the mutex. Every write while the fault is set unplugs the player and
    // stores nothing.
    if (board_->HasFault(p_->id, "remove-during-write")) {
      board_->SetPlugged(p_->id, false);   // outside the player's lock: the board tells our listener
      return false;
    }
    std::lock_guard lock(p_->mutex);
    if (!Alive() || !data) return false;
    // Only half counts: a 1000-byte write stores and reports 500, and a 7-byte write stores 3.
    done = board_->HasFault(p_->id, "short-write") ? size / 2 : size;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (p_->openFile) {
      auto* file = p_->driveData[p_->openFile->first].File(p_->openFile->second);
      if (!file) return false;
      // Writing past the end grows the file, and the position moves by what was stored.
      if (file->size() < p_->position + done) file->resize(p_->position + done);
      std::memcpy(file->data() + p_->position, bytes, done);
      p_->position += static_cast<std::uint32_t>(done);
    } else {
      // With no open file the bytes build the update image. The first write after an accepted
      // start-update drops the old image.
      if (p_->imageSent) p_->image.clear(), p_->imageSent = false;
      p_->image.insert(p_->image.end(), bytes, bytes + done);
    }
    p_->transferCount += static_cast<std::uint32_t>(done);
    return true;
  }

 private:
  bool Alive() const { return p_->generation == generation_ && board_->IsPlugged(p_->id); }

  bool Command(const std::uint8_t* in, std::size_t inSize, void* out, std::size_t outSize, std::size_t& returned) {
    // The request must be exactly 1036 bytes and the output at least 264. Otherwise the call fails
    // and the command counter is not bumped.
    if (!in || inSize != kRequestSize || !out || outSize < kResponseSize) return false;
    ++p_->commands;
    const Reply r = CCommands(*p_, *board_, in).Run();
    std::array<std::uint8_t, kResponseSize> response{};
    Put32(response.data(), r.status);
    if (r.data.empty()) Put32(response.data() + kRespValue, r.value);
    else std::memcpy(response.data() + kRespValue, r.data.data(), std::min(r.data.size(), kDataArea));
    Put32(response.data() + kRespDescriptorLength, r.descriptorLength);
    // With "short-response" only 260 bytes are copied, which drops the descriptor length.
    returned = board_->HasFault(p_->id, "short-response") ? kResponseSize - 4 : kResponseSize;
    std::memcpy(out, response.data(), returned);
    return true;
  }

  bool Event(std::uint32_t code, const void* in, std::size_t inSize) {
    if (!in || inSize != 4) return false;
    const std::uint32_t value = Get32(static_cast<const std::uint8_t*>(in));
    // Only one event is kept: registering replaces it, and forgetting clears it only when the
    // value matches.
    if (code == kRegisterEvent) p_->removalEvent = value;
    else if (p_->removalEvent == value) p_->removalEvent = 0;
    return true;
  }

  static bool Text(const std::string& text, void* out, std::size_t outSize, std::size_t& returned) {
    // The text goes out with its NUL, so a 6-letter name needs a buffer of 7 bytes.
    if (!out || outSize < text.size() + 1) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    returned = text.size() + 1;
    return true;
  }

  std::shared_ptr<Player> p_;
  std::shared_ptr<CSimDeviceBoard> board_;
  std::uint64_t generation_;
};

// ---- the model

void OnPlugChange(const std::vector<std::shared_ptr<Player>>& players, const std::string& id, bool plugged) {
  // Only unplugs act. A later plug changes nothing here, so older handles stay ended by the bumped
  // generation.
  if (plugged) return;
  for (const auto& p : players) {
    if (p->id != id) continue;
    std::uint32_t event = 0;
    {
      std::lock_guard lock(p->mutex);
      ++p->generation;
      p->openFile.reset();
      p->listing.reset();
      // The event is taken and zeroed under the lock and signalled after it, so each registration
      // fires at most once.
      std::swap(event, p->removalEvent);
    }
    if (event) SignalDeviceEvent(event);
  }
}

class CSimLegacyPlayers : public ISimLegacyPlayers {
 public:
  CSimLegacyPlayers(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board)
      : board_(std::move(board)), players_(ReadPlayers(world)) {
    for (const auto& p : players_)
      if (!board_->Known(p->id)) board_->Add(p->id, true);
    // The listener holds its own copy of the player pointers, so it never refers back to this
    // model.
    token_ = board_->Subscribe(
        [players = players_](const std::string& id, bool plugged) { OnPlugChange(players, id, plugged); });
  }
  ~CSimLegacyPlayers() override { board_->Unsubscribe(token_); }
  CSimLegacyPlayers(const CSimLegacyPlayers&) = delete;
  CSimLegacyPlayers& operator=(const CSimLegacyPlayers&) = delete;

  std::vector<std::string> Interfaces(const std::string& classGuid) override {
    std::vector<std::string> paths;
    // Only the driver's interface class, compared without regard to case. Connection 2 players
    // never appear here.
    if (!SameText(classGuid, kInterfaceClass)) return paths;
    for (const auto& p : players_)
      if (p->connection == 1 && board_->IsPlugged(p->id)) paths.push_back(p->InterfacePath());
    return paths;
  }

  std::unique_ptr<IDeviceHandle> Open(const std::string& path) override {
    for (const auto& p : players_) {
      // Matches the player's interface or numbered path without regard to case. An unplugged
      // player gives no handle.
      if (!SameText(path, p->Path()) || !board_->IsPlugged(p->id)) continue;
      std::lock_guard lock(p->mutex);
      // The generation is read under the mutex, so it pairs with the increment in OnPlugChange.
      return std::make_unique<CSimLegacyHandle>(p, board_, p->generation);
    }
    return nullptr;
  }

  std::vector<std::uint8_t> Image(const std::string& id) const override {
    return With(id, [](const Player& p) { return p.image; });
  }
  int Commands(const std::string& id) const override {
    return With(id, [](const Player& p) { return p.commands; });
  }
  int UpdatesStarted(const std::string& id) const override {
    return With(id, [](const Player& p) { return p.updatesStarted; });
  }

 private:
  template <typename F>
  auto With(const std::string& id, F f) const -> decltype(f(std::declval<const Player&>())) {
    for (const auto& p : players_)
      if (p->id == id) {
        std::lock_guard lock(p->mutex);
        return f(*p);
      }
    // An unknown id gives a value-initialized result: an empty image or 0.
    return {};
  }

  std::shared_ptr<CSimDeviceBoard> board_;
  std::vector<std::shared_ptr<Player>> players_;
  int token_ = 0;
};

}  // namespace

std::unique_ptr<ISimLegacyPlayers> CreateSimLegacyPlayerSet(const SimWorld& world,
                                                            std::shared_ptr<CSimDeviceBoard> board) {
  return std::make_unique<CSimLegacyPlayers>(world, std::move(board));
}

std::unique_ptr<ISimDeviceModel> CreateSimLegacyPlayers(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board) {
  return CreateSimLegacyPlayerSet(world, std::move(board));
}
