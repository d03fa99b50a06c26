/*
 * Keeps a mutex-guarded table of simulated devices by id, with plugged, refused and fault state
 * for each. The table is seeded from the world's device sections, and subscribed listeners are
 * told when a device's plugged state changes. Subscribe returns a token that Unsubscribe takes
 * back.
 */
#include "platform/SimDeviceBoard.h"

#include "platform/AsciiText.h"
#include "platform/World.h"

std::string SimDeviceId(const nlohmann::json& entry) {
  // An explicit "id" wins, and get throws if it is not text. Otherwise a text letter gives
  // "volume-" plus its upper-case form, so "e" gives "volume-E". With neither, the empty id makes
  // the constructor skip the entry.
  if (entry.contains("id")) return entry.at("id").get<std::string>();
  // A letter that is not text is the volume reader's to report.
  if (entry.contains("letter") && entry.at("letter").is_string())
    return "volume-" + Upper(entry.at("letter").get<std::string>());
  return {};
}

CSimDeviceBoard::CSimDeviceBoard(const SimWorld& world) {
  for (const char* section : kSimDeviceSections)
    for (const auto& device : world.raw.value(section, nlohmann::json::array()))
      if (const std::string id = SimDeviceId(device); !id.empty()) Add(id, device);
}

void CSimDeviceBoard::Add(const std::string& id, const nlohmann::json& entry) {
  std::lock_guard lock(mutex_);
  // Missing fields mean plugged, not refused, and no faults.
  devices_[id] = Device{entry.value("plugged", true), entry.value("noAccess", false),
                        entry.value("faults", std::set<std::string>{})};
}

void CSimDeviceBoard::Add(const std::string& id, bool plugged, const std::set<std::string>& faults) {
  std::lock_guard lock(mutex_);
  devices_[id] = Device{plugged, false, faults};
}

bool CSimDeviceBoard::Known(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return devices_.count(id) != 0;
}

bool CSimDeviceBoard::IsPlugged(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(id);
  // A plugged device that is refused counts only for IsRefused. An unplugged or unknown device is
  // neither plugged nor refused.
  return it != devices_.end() && it->second.plugged && !it->second.refused;
}

bool CSimDeviceBoard::IsRefused(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(id);
  return it != devices_.end() && it->second.plugged && it->second.refused;
}

void CSimDeviceBoard::SetPlugged(const std::string& id, bool plugged) {
  std::map<int, Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    // operator[] adds an entry for an unknown id. No notice goes out when the state is already the
    // one asked for.
    Device& device = devices_[id];
    if (device.plugged == plugged) return;
    device.plugged = plugged;
    // The copy lets listeners run without the lock. It also lets a listener subscribe or
    // unsubscribe during its call without disturbing this loop.
    listeners = listeners_;
  }
  for (auto& [token, listener] : listeners) listener(id, plugged);   // outside the lock: listeners may ask back
}

bool CSimDeviceBoard::HasFault(const std::string& id, const std::string& fault) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(id);
  return it != devices_.end() && it->second.faults.count(fault) != 0;
}

void CSimDeviceBoard::SetFault(const std::string& id, const std::string& fault, bool on) {
  std::lock_guard lock(mutex_);
  // Like SetPlugged, this adds an unknown id to the table.
  auto& faults = devices_[id].faults;
  on ? (void)faults.insert(fault) : (void)faults.erase(fault);
}

int CSimDeviceBoard::Subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_[nextToken_] = std::move(listener);
  // The token grows by one with each call, so a token handed out is not handed out again.
  return nextToken_++;
}

void CSimDeviceBoard::Unsubscribe(int token) {
  std::lock_guard lock(mutex_);
  listeners_.erase(token);
}
