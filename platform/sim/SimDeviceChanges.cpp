// Simulated device-change notices, from plugging and unplugging on the device board:
//   a volume of "volumes"           -> arrival 0x8000 / removal 0x8004, unit mask of its letter
//   a player of "legacyPlayers" or "bulkPlayers" -> device nodes changed (7)
//   MTP players send nothing here: their notices come through the media device manager.
// World section "deviceControl" (optional):
//   {"fifo": "control.fifo"}   a FIFO (relative to the world file, made when absent)
//                              read for the run-time control lines "plug ID",
//                              "unplug ID" and "fault ID NAME on|off".
// CORVAN_WORLD_CONTROL, when set, names the FIFO instead.
#include <map>
#include <mutex>

#include "platform/DeviceChanges.h"
#include "platform/HostFolders.h"
#include "platform/SimDeviceBoard.h"
#include "platform/Volumes.h"
#include "platform/World.h"
#include "sim/SimWorldControl.h"

namespace {

// Board id -> the notice a plug (arrival) gives; removal follows from it.
std::map<std::string, DeviceChangeNotice> NoticesOfWorld(const SimWorld& world) {
  std::map<std::string, DeviceChangeNotice> notices;
  for (const auto& entry : world.raw.value("volumes", nlohmann::json::array())) {
    const std::string letter = entry.value("letter", "");
    const char l = letter.size() == 1 ? DriveLetter(letter[0]) : 0;
    if (l == 0) continue;
    notices[entry.value("id", "volume-" + std::string(1, l))] = {kDeviceArrival, kDeviceTypeVolume, UnitMaskOf(l)};
  }
  for (const char* section : {"legacyPlayers", "bulkPlayers"})
    for (const auto& entry : world.raw.value(section, nlohmann::json::array()))
      if (entry.contains("id")) notices[entry.at("id").get<std::string>()] = {kDevNodesChanged, 0, 0};
  return notices;
}

std::string ControlFifo(const SimWorld& world) {
  const std::string fromEnv = Setting("CORVAN_WORLD_CONTROL", "");
  if (!fromEnv.empty()) return fromEnv;
  const auto section = world.raw.value("deviceControl", nlohmann::json::object());
  return section.contains("fifo") ? world.Resolve(section.at("fifo").get<std::string>()) : std::string();
}

// What a board listener needs; a listener may still run after Unsubscribe
// (the board calls them outside its lock), so it holds this and not the monitor.
struct SharedNotices {
  std::mutex lock;
  IDeviceChanges::Callback callback;
  std::map<std::string, DeviceChangeNotice> notices;

  void Deliver(const std::string& id, bool plugged) {
    std::lock_guard guard(lock);
    auto it = notices.find(id);
    if (!callback || it == notices.end()) return;
    DeviceChangeNotice notice = it->second;
    if (notice.event == kDeviceArrival && !plugged) notice.event = kDeviceRemoveComplete;
    callback(notice);
  }
};

class CSimDeviceChanges : public IDeviceChanges {
 public:
  CSimDeviceChanges(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board)
      : board_(std::move(board)), fifo_(ControlFifo(world)) {
    shared_->notices = NoticesOfWorld(world);
  }
  ~CSimDeviceChanges() override { Stop(); }

  bool Start(Callback callback) override {
    if (token_ != 0) return false;
    {
      std::lock_guard guard(shared_->lock);
      shared_->callback = std::move(callback);
    }
    token_ = board_->Subscribe([shared = shared_](const std::string& id, bool plugged) { shared->Deliver(id, plugged); });
    if (!fifo_.empty()) {
      control_ = std::make_unique<CSimWorldControl>(board_, fifo_);
      control_->Start();
    }
    return true;
  }

  void Stop() override {
    control_.reset();
    if (token_ != 0) board_->Unsubscribe(token_);
    token_ = 0;
    std::lock_guard guard(shared_->lock);
    shared_->callback = nullptr;
  }

 private:
  std::shared_ptr<CSimDeviceBoard> board_;
  const std::string fifo_;
  std::shared_ptr<SharedNotices> shared_ = std::make_shared<SharedNotices>();
  int token_ = 0;
  std::unique_ptr<CSimWorldControl> control_;
};

}  // namespace

std::unique_ptr<IDeviceChanges> CreateSimDeviceChanges(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board) {
  return std::make_unique<CSimDeviceChanges>(world, std::move(board));
}
