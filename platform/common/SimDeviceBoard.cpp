#include "platform/SimDeviceBoard.h"

#include "platform/World.h"

CSimDeviceBoard::CSimDeviceBoard(const SimWorld& world) {
  for (const char* section : kSimDeviceSections)
    for (const auto& device : world.raw.value(section, nlohmann::json::array())) {
      if (!device.contains("id")) continue;
      Add(device.at("id").get<std::string>(), device.value("plugged", true),
          device.value("faults", std::set<std::string>{}));
    }
}

void CSimDeviceBoard::Add(const std::string& id, bool plugged, const std::set<std::string>& faults) {
  std::lock_guard lock(mutex_);
  devices_[id] = Device{plugged, faults};
}

bool CSimDeviceBoard::Known(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return devices_.count(id) != 0;
}

bool CSimDeviceBoard::IsPlugged(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(id);
  return it != devices_.end() && it->second.plugged;
}

void CSimDeviceBoard::SetPlugged(const std::string& id, bool plugged) {
  std::map<int, Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    Device& device = devices_[id];
    if (device.plugged == plugged) return;
    device.plugged = plugged;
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
  auto& faults = devices_[id].faults;
  on ? (void)faults.insert(fault) : (void)faults.erase(fault);
}

int CSimDeviceBoard::Subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_[nextToken_] = std::move(listener);
  return nextToken_++;
}

void CSimDeviceBoard::Unsubscribe(int token) {
  std::lock_guard lock(mutex_);
  listeners_.erase(token);
}
