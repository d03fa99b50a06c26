// Simulated bulk-pipe players. World section "bulkPlayers", one entry per player:
//   {"id": "t10",                  board id; also names the interface path
//    "name": "Corvan T10",         answer to the name command
//    "version": "v1.05",           answer to the version command
//    "variant": 3,                 answer to the variant command (0..255)
//    "plugged": true,              default true
//    "faults": ["bad-echo"],       "bad-echo": one data byte wrong in the first data answer;
//                                  "bad-sum": a wrong sum in the first data answer;
//                                  "remove-during-upload": unplugs at the second data packet
//    "uploadFolder": "uploads"}    optional, relative to the world file: receives "<id>.log",
//                                  one line per packet, and "<id>.bin", the bytes of each
//                                  upload that reached its end packet
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/LittleEndian.h"
#include "sim/SimDeviceModels.h"

namespace {

constexpr const char* kBulkClass = kBulkPlayerInterfaceClass;
// Every packet and every answer is 64 bytes: a 4-byte little-endian command or sum word, then 60
// bytes of payload.
constexpr std::size_t kPacket = 64;
constexpr std::size_t kPiece = 60;

// Command words, read from the first four bytes of a packet.
enum : std::uint32_t {
  kStart = 0xFFFF0000,
  kData = 0xFFFF0001,
  kEnd = 0xFFFF0002,
  kName = 0xFFFF0003,
  kVersion = 0xFFFF0004,
  kVariant = 0xFFFF0005,
};

using Packet = std::array<std::uint8_t, kPacket>;

// Lowercase hex with a 0x prefix, for example 255 becomes "0xff". Sixteen bytes hold the longest
// value, "0xffffffff".
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

struct BulkEntry {
  std::string id;
  std::string name;
  std::string version;
  std::uint8_t variant = 0;
  std::string uploadFolder;   // host path; empty: uploads are kept in memory only
};

// One player's firmware: it answers each packet written to PIPE01 with one
// answer for PIPE00. Unplugging ends its handles for good, as re-enumeration would.
class CSimBulkPlayer {
 public:
  CSimBulkPlayer(BulkEntry entry, std::shared_ptr<CSimDeviceBoard> board)
      : entry_(std::move(entry)), board_(std::move(board)) {}

  const std::string& Id() const { return entry_.id; }
  bool Plugged() const { return board_->IsPlugged(entry_.id); }

  unsigned Generation() {
    std::lock_guard lock(mutex_);
    return generation_;
  }

  // Bumps the generation so every handle opened before now fails, and drops answers no one read.
  // The upload state stays until the next start packet.
  void Unplugged() {
    std::lock_guard lock(mutex_);
    ++generation_;
    answers_.clear();
  }

  // A packet written to PIPE01 by a handle of `generation`.
  bool Accept(unsigned generation, const void* data, std::size_t size) {
    // A packet of the wrong size is refused without an answer, before the lock is taken.
    if (size != kPacket) return false;
    Packet packet;
    std::memcpy(packet.data(), data, kPacket);
    bool removeNow = false;
    {
      std::lock_guard lock(mutex_);
      if (!Alive(generation)) return false;
      // The fault fires on the second data packet after a start, when dataPackets_ is already 1.
      // That packet gets no answer, and the write fails.
      removeNow = GetLe32(packet.data()) == kData && dataPackets_ == 1 && Fault("remove-during-upload");
      if (!removeNow) answers_.push_back(AnswerTo(packet));
    }
    // Outside the lock: the board tells its listeners, this player among them.
    if (removeNow) board_->SetPlugged(entry_.id, false);
    return !removeNow;
  }

  // Answers come out one per read, first in, first out. A buffer under 64 bytes receives only its
  // size, and the rest of that answer is dropped.
  bool Answer(unsigned generation, void* buffer, std::size_t size, std::size_t& done) {
    std::lock_guard lock(mutex_);
    if (!Alive(generation) || answers_.empty()) return false;   // a real pipe would time out
    done = std::min(size, kPacket);
    std::memcpy(buffer, answers_.front().data(), done);
    answers_.pop_front();
    return true;
  }

 private:
  // A handle stays usable only while no unplug has happened since it opened and the board still
  // shows the player plugged.
  bool Alive(unsigned generation) const { return generation == generation_ && Plugged(); }
  bool Fault(const char* name) const { return board_->HasFault(entry_.id, name); }

  // Start and end answers echo their command word followed by zeros. Variant answers with one
  // byte. An unknown command gets an all-zero answer.
  Packet AnswerTo(const Packet& packet) {
    Packet answer{};
    switch (const std::uint32_t command = GetLe32(packet.data())) {
      case kStart: Start(packet); PutLe32(answer.data(), command); break;
      case kData: answer = Echo(packet); break;
      case kEnd: End(); PutLe32(answer.data(), command); break;
      case kName: Text(entry_.name, answer, "name"); break;
      case kVersion: Text(entry_.version, answer, "version"); break;
      case kVariant: answer[0] = entry_.variant; Log("variant"); break;
      default: Log("unknown " + Hex(command)); break;
    }
    return answer;
  }

  void Start(const Packet& packet) {
    // Bytes 9..12 hold the announced upload size. The packet count at 13, the marker byte at 4 and
    // the word at 5 are only logged.
    announced_ = GetLe32(packet.data() + 9);
    received_.clear();
    dataPackets_ = 0;
    Log("start size=" + std::to_string(announced_) + " packets=" + std::to_string(GetLe32(packet.data() + 13)) +
        " marker=" + Hex(packet[4]) + " word=" + Hex(GetLe32(packet.data() + 5)));
  }

  Packet Echo(const Packet& packet) {
    // Keeps only the bytes still announced, at most 60 per packet. With 100 announced, the first
    // packet keeps 60, the second 40, and any further ones 0.
    const std::size_t keep = std::min<std::size_t>(kPiece, announced_ - std::min<std::size_t>(announced_, received_.size()));
    received_.insert(received_.end(), packet.begin() + 4, packet.begin() + 4 + static_cast<long>(keep));
    Packet answer = packet;
    const bool first = dataPackets_++ == 0;
    if (first && Fault("bad-echo")) answer[4] ^= 0xFF;
    // The sum covers all 60 payload bytes, kept or not. Because bad-echo altered byte 4 first, the
    // sum agrees with the wrong byte.
    std::uint32_t sum = std::accumulate(answer.begin() + 4, answer.end(), std::uint32_t{0});
    if (first && Fault("bad-sum")) ++sum;
    PutLe32(answer.data(), sum);
    Log("data " + std::to_string(keep));
    return answer;
  }

  // Rewrites <id>.bin with the bytes of this upload. received_ is cleared only by a start packet,
  // so an end without a start writes the previous upload again.
  void End() {
    Log("end");
    if (entry_.uploadFolder.empty()) return;
    std::ofstream(entry_.uploadFolder + "/" + entry_.id + ".bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(received_.data()), static_cast<std::streamsize>(received_.size()));
  }

  void Text(const std::string& text, Packet& answer, const char* what) {
    // At most 63 bytes are copied into a zeroed answer, so the text always ends in a zero byte.
    std::memcpy(answer.data(), text.data(), std::min(text.size(), kPacket - 1));
    Log(what);
  }

  // Opens and appends for each line, so nothing is written without an upload folder.
  void Log(const std::string& line) {
    if (entry_.uploadFolder.empty()) return;
    std::ofstream(entry_.uploadFolder + "/" + entry_.id + ".log", std::ios::app) << line << '\n';
  }

  const BulkEntry entry_;
  const std::shared_ptr<CSimDeviceBoard> board_;
  std::mutex mutex_;
  unsigned generation_ = 0;   // unplugs so far: a handle from before one stays dead
  std::deque<Packet> answers_;
  std::uint32_t announced_ = 0;
  std::vector<std::uint8_t> received_;
  unsigned dataPackets_ = 0;   // since the last start packet
};

// Device is the interface path itself and can neither read nor write. Answers (PIPE00) only reads,
// and Packets (PIPE01) only writes.
enum class Endpoint { Device, Answers, Packets };

class CSimBulkHandle : public IDeviceHandle {
 public:
  // The generation is taken at open, so a handle opened before an unplug stays dead after the
  // player is plugged in again.
  CSimBulkHandle(std::shared_ptr<CSimBulkPlayer> player, Endpoint endpoint)
      : player_(std::move(player)), endpoint_(endpoint), generation_(player_->Generation()) {}

  // No control codes are served.
  bool Control(std::uint32_t, const void*, std::size_t, void*, std::size_t, std::size_t& returned) override {
    returned = 0;
    return false;
  }

  bool Read(void* buffer, std::size_t size, std::size_t& done) override {
    done = 0;
    return endpoint_ == Endpoint::Answers && player_->Answer(generation_, buffer, size, done);
  }

  bool Write(const void* data, std::size_t size, std::size_t& done) override {
    done = 0;
    // On a refused packet done stays 0.
    if (endpoint_ != Endpoint::Packets || !player_->Accept(generation_, data, size)) return false;
    done = size;
    return true;
  }

 private:
  std::shared_ptr<CSimBulkPlayer> player_;
  Endpoint endpoint_;
  unsigned generation_;
};

// For example, id "t10" gives \\?\simbulk#t10#, followed by the interface class.
std::string InterfacePath(const std::string& id) {
  return "\\\\?\\simbulk#" + id + "#" + kBulkClass;
}

// "id" is required (at throws without it). "variant" must be 0..255, and "uploadFolder" is
// resolved against the world file.
BulkEntry ReadEntry(const SimWorld& world, const nlohmann::json& j) {
  BulkEntry entry;
  entry.id = j.at("id").get<std::string>();
  entry.name = j.value("name", std::string());
  entry.version = j.value("version", std::string());
  const int variant = j.value("variant", 0);
  if (variant < 0 || variant > 255) throw std::out_of_range("\"variant\" of \"" + entry.id + "\" is not 0..255");
  entry.variant = static_cast<std::uint8_t>(variant);
  if (j.contains("uploadFolder")) entry.uploadFolder = world.Resolve(j.at("uploadFolder").get<std::string>());
  return entry;
}

class CSimBulkPlayers : public ISimDeviceModel {
 public:
  CSimBulkPlayers(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board) : board_(std::move(board)) {
    try {
      for (const auto& j : world.raw.value("bulkPlayers", nlohmann::json::array())) {
        BulkEntry entry = ReadEntry(world, j);
        // Another device section may already have added this id to the board; its entry then stays
        // as it was.
        if (!board_->Known(entry.id))
          board_->Add(entry.id, j);
        if (!entry.uploadFolder.empty()) std::filesystem::create_directories(entry.uploadFolder);
        players_.push_back(std::make_shared<CSimBulkPlayer>(std::move(entry), board_));
      }
    } catch (const std::exception& e) {
      throw WorldError(world.file, 0, std::string("bulkPlayers: ") + e.what());
    }
    // The subscription is made after players_ is complete. Only unplug events reach a player,
    // including the one Accept triggers outside the player's lock.
    token_ = board_->Subscribe([this](const std::string& id, bool plugged) {
      if (plugged) return;
      for (auto& player : players_)
        if (player->Id() == id) player->Unplugged();
    });
  }
  // The listener captures this, so it is removed before the players go. Copying is deleted for the
  // same reason.
  ~CSimBulkPlayers() override { board_->Unsubscribe(token_); }
  CSimBulkPlayers(const CSimBulkPlayers&) = delete;
  CSimBulkPlayers& operator=(const CSimBulkPlayers&) = delete;

  // Only plugged players are listed, and only for the bulk player interface class.
  std::vector<std::string> Interfaces(const std::string& classGuid) override {
    std::vector<std::string> paths;
    if (!SameText(classGuid, kBulkClass)) return paths;
    for (const auto& player : players_)
      if (player->Plugged()) paths.push_back(InterfacePath(player->Id()));
    return paths;
  }

  // The first player whose base path or pipe path matches decides the result. That player
  // unplugged, or no player matching, yields nullptr.
  std::unique_ptr<IDeviceHandle> Open(const std::string& path) override {
    for (const auto& player : players_) {
      const std::string base = InterfacePath(player->Id());
      const auto endpoint = SameText(path, base)                ? std::optional(Endpoint::Device)
                            : SameText(path, base + "\\PIPE00") ? std::optional(Endpoint::Answers)
                            : SameText(path, base + "\\PIPE01") ? std::optional(Endpoint::Packets)
                                                                   : std::nullopt;
      if (!endpoint) continue;
      if (!player->Plugged()) return nullptr;
      return std::make_unique<CSimBulkHandle>(player, *endpoint);
    }
    return nullptr;
  }

 private:
  std::shared_ptr<CSimDeviceBoard> board_;
  std::vector<std::shared_ptr<CSimBulkPlayer>> players_;
  int token_ = 0;
};

}  // namespace

std::unique_ptr<ISimDeviceModel> CreateSimBulkPlayers(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board) {
  return std::make_unique<CSimBulkPlayers>(world, std::move(board));
}
