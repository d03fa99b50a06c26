#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct SimWorld;

// The simulated players' presence and the faults they are told to show,
// shared by every simulated backend. Each device of the world has an "id",
// "plugged" (default true), "faults" (names its model knows, such as
// "bad-echo", "remove-during-write" or "refuse-fat") and "noAccess" (true:
// on the bus, but the user may not open it, so no port finds it). Tests and
// the world's run-time control plug, unplug and fail devices through it.
class CSimDeviceBoard {
 public:
  using Listener = std::function<void(const std::string& id, bool plugged)>;

  CSimDeviceBoard() = default;
  explicit CSimDeviceBoard(const SimWorld& world);   // every device section of the world

  void Add(const std::string& id, bool plugged, const std::set<std::string>& faults = {});
  void Add(const std::string& id, const nlohmann::json& entry);   // an entry of a world section
  bool Known(const std::string& id) const;
  bool IsPlugged(const std::string& id) const;   // and open to the user
  bool IsRefused(const std::string& id) const;   // plugged, but not open to the user
  void SetPlugged(const std::string& id, bool plugged);   // tells the listeners on a change
  bool HasFault(const std::string& id, const std::string& fault) const;
  void SetFault(const std::string& id, const std::string& fault, bool on);

  int Subscribe(Listener listener);
  void Unsubscribe(int token);

 private:
  struct Device {
    bool plugged = true;
    bool refused = false;
    std::set<std::string> faults;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Device> devices_;
  std::map<int, Listener> listeners_;
  int nextToken_ = 1;
};

// The sections of the world that list devices: each entry may carry "id", "plugged", "faults" and "noAccess".
inline constexpr const char* kSimDeviceSections[] = {"volumes", "mtpPlayers", "legacyPlayers", "bulkPlayers"};
// A device entry's name on the board: its "id", else for a volume "volume-" + its letter; empty without either.
std::string SimDeviceId(const nlohmann::json& entry);
