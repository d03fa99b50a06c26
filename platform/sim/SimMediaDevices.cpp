// Simulated MTP players. World section "mtpPlayers", a list of:
//   {"id": "z30",                        board id: "plugged" (default true), "faults"
//    "name": "Z30",                      absent: the name read fails
//    "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#0001",   absent: the read fails
//    "modelName": "Corvan Z30",          absent: the property read fails
//    "firmwareVersion": "1.23",          absent: the property read fails
//    "storageFolder": "players/z30",     host folder (relative to the world file), the storage root; absent: no storage
//    "totalBytes": 1073741824,           absent: from the host file system
//    "freeBytes": 536870912,             absent: from the host file system
//    "faults": ["format-fails", "send-fails", "folder-fails", "sizes-fail",
//               "restarts-on-firmware"]}   the last: takes a firmware object, then goes away unanswered
// Hidden marks and objects sent with metadata are kept in the journal
// kSimMtpJournal inside the storage folder. Plugging and unplugging a player
// on the board sends arrival (0) and removal (1) notices.
#include <stdexcept>

#include "common/MediaNoticeHub.h"
#include "platform/World.h"
#include "sim/SimMediaStorage.h"

namespace {

using nlohmann::json;

template <class T>
std::optional<T> Optional(const json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return std::nullopt;
  return it->get<T>();
}

SimMtpPlayer ReadPlayer(const SimWorld& world, const json& entry) {
  SimMtpPlayer player;
  player.id = entry.at("id").get<std::string>();
  player.name = Optional<std::string>(entry, "name");
  player.canonicalName = Optional<std::string>(entry, "canonicalName");
  player.modelName = Optional<std::string>(entry, "modelName");
  player.firmwareVersion = Optional<std::string>(entry, "firmwareVersion");
  if (auto folder = Optional<std::string>(entry, "storageFolder")) player.storageFolder = world.Resolve(*folder);
  player.totalBytes = Optional<std::uint64_t>(entry, "totalBytes");
  player.freeBytes = Optional<std::uint64_t>(entry, "freeBytes");
  return player;
}

std::vector<std::shared_ptr<const SimMtpPlayer>> ReadPlayers(const SimWorld& world) {
  std::vector<std::shared_ptr<const SimMtpPlayer>> players;
  try {
    for (const auto& entry : world.raw.value("mtpPlayers", json::array()))
      players.push_back(std::make_shared<const SimMtpPlayer>(ReadPlayer(world, entry)));
  } catch (const std::exception& e) {
    throw WorldError(world.file, 0, std::string("mtpPlayers: ") + e.what());
  }
  return players;
}

class CSimMtpDevice : public IMediaDevice {
 public:
  explicit CSimMtpDevice(SimMtpPlace place) : place_(std::move(place)) {}

  std::optional<std::string> Name() override { return Read(place_.player->name); }
  std::optional<std::string> CanonicalName() override { return Read(place_.player->canonicalName); }
  std::optional<std::string> Property(const std::string& name) override {
    if (name == kPropDeviceModelName) return Read(place_.player->modelName);
    if (name == kPropDeviceFirmwareVersion) return Read(place_.player->firmwareVersion);
    return std::nullopt;
  }
  std::shared_ptr<IMediaStorage> FirstStorage() override { return OpenSimMtpRoot(place_); }

 private:
  std::optional<std::string> Read(const std::optional<std::string>& value) const {
    return place_.Live() ? value : std::nullopt;
  }
  SimMtpPlace place_;
};

class CSimMediaDevices : public IMediaDeviceManager {
 public:
  CSimMediaDevices(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board)
      : players_(ReadPlayers(world)), board_(board ? std::move(board) : std::make_shared<CSimDeviceBoard>(world)) {
    for (const auto& player : players_) places_.push_back({player, board_, std::make_shared<std::mutex>()});
    // The listener may run after this object is gone (another thread plugging): it holds what it needs.
    token_ = board_->Subscribe([players = players_, hub = hub_](const std::string& id, bool plugged) {
      for (const auto& player : players)
        if (player->id == id)
          hub->Deliver(plugged ? kNoticeDeviceArrival : kNoticeDeviceRemoval, player->canonicalName.value_or(""));
    });
  }
  ~CSimMediaDevices() override { board_->Unsubscribe(token_); }
  CSimMediaDevices(const CSimMediaDevices&) = delete;
  CSimMediaDevices& operator=(const CSimMediaDevices&) = delete;

  bool Connect() override { return true; }

  std::optional<std::vector<std::shared_ptr<IMediaDevice>>> EnumerateDevices() override {
    std::vector<std::shared_ptr<IMediaDevice>> devices;
    for (const auto& place : places_)
      if (place.Live()) devices.push_back(std::make_shared<CSimMtpDevice>(place));
    return devices;
  }

  std::optional<std::int32_t> Advise(std::shared_ptr<IMediaNoticeSink> sink) override {
    if (!sink) return std::nullopt;
    return hub_->Advise(std::move(sink));
  }
  bool Unadvise(std::int32_t cookie) override { return hub_->Unadvise(cookie); }

 private:
  std::vector<std::shared_ptr<const SimMtpPlayer>> players_;
  std::shared_ptr<CSimDeviceBoard> board_;
  std::vector<SimMtpPlace> places_;
  std::shared_ptr<CMediaNoticeHub> hub_ = std::make_shared<CMediaNoticeHub>();
  int token_ = 0;
};

}  // namespace

std::unique_ptr<IMediaDeviceManager> CreateSimMediaDevices(const SimWorld& world,
                                                           std::shared_ptr<CSimDeviceBoard> board) {
  return std::make_unique<CSimMediaDevices>(world, std::move(board));
}
