/*
 * Finds the USB devices listed in sysfs that look like players and whose device nodes the current
 * user may not open. FindRefusedHostPlayers walks the sorted whole USB devices from ListUsbDevices
 * and hands each one to RefusedNodesOf. That function tries the USB node itself when the id is
 * among the player ids. For the maker's vendor id it also tries every whole disk whose canonical
 * sysfs path lies below the USB folder. All opening goes through sources.openNode, so tests can
 * swap the opener and both roots. A node counts only when opening fails with EACCES or EPERM.
 */
#include "linux/SysfsDeviceAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>

#include "linux/SysfsBlock.h"

namespace fs = std::filesystem;

namespace {

// folder serves both as the sort key and as the prefix that disks are matched against; name is the
// product attribute, empty when the device has none.
struct UsbDevice {
  std::string folder;   // canonical
  UsbId id;
  std::string name;
};

// A missing attribute becomes "", so callers parse empty text rather than handle an absent value.
std::string Attribute(const fs::path& path) { return ReadSysfsAttribute(path).value_or(""); }

// The node udev makes for a device folder, "" when the kernel names none.
std::string NodeOf(const DeviceAccessSources& sources, const fs::path& folder) {
  // DEVNAME is relative to /dev: "sdb" becomes devRoot + "/sdb".
  const std::string name = ParseUeventValue(Attribute(folder / "uevent"), "DEVNAME");
  return name.empty() ? std::string() : sources.devRoot + "/" + name;
}

// Whole USB devices (interfaces have no ids), in a stable order.
std::vector<UsbDevice> ListUsbDevices(const std::string& sysRoot) {
  std::vector<UsbDevice> devices;
  std::error_code ec;
  // If the folder cannot be listed, the loop runs zero times and the result is empty; canonical
  // then resolves each link to the device's full path, parents included.
  for (const auto& entry : fs::directory_iterator(sysRoot + "/bus/usb/devices", ec)) {
    const fs::path folder = fs::canonical(entry.path(), ec);
    if (ec) continue;
    // For an interface folder both attributes are empty and the text is just ":"; only an id that
    // ParseUsbId accepts adds the device.
    const auto id = ParseUsbId(Attribute(folder / "idVendor") + ":" + Attribute(folder / "idProduct"));
    if (id) devices.push_back({folder.string(), *id, Attribute(folder / "product")});
  }
  std::sort(devices.begin(), devices.end(), [](const UsbDevice& a, const UsbDevice& b) { return a.folder < b.folder; });
  return devices;
}

// The whole disks whose device path runs through the USB device's folder.
std::vector<std::string> DiskNodesBelow(const DeviceAccessSources& sources, const std::string& usbFolder) {
  std::vector<std::string> nodes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sources.sysRoot + "/class/block", ec)) {
    const fs::path folder = fs::canonical(entry.path(), ec);
    // Partitions carry a "partition" attribute and are skipped. The trailing "/" keeps a disk
    // below ".../1-10" from matching the USB folder ".../1-1".
    if (ec || fs::exists(folder / "partition", ec) || !folder.string().starts_with(usbFolder + "/")) continue;
    if (std::string node = NodeOf(sources, folder); !node.empty()) nodes.push_back(std::move(node));
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// Succeeding closes the descriptor at once; other failures such as ENOENT or EBUSY return false,
// so only a permission refusal is reported.
bool Refuses(const DeviceAccessSources& sources, const std::string& node, int flags) {
  const int fd = sources.openNode(node, flags);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EACCES || errno == EPERM;
}

// A player's own USB node is opened as libusb and libmtp open it; a disk as the INQUIRY opens it.
std::vector<std::string> RefusedNodesOf(const DeviceAccessSources& sources, const UsbDevice& device,
                                        const std::vector<UsbId>& usbNodeIds) {
  std::vector<std::string> nodes;
  // One device can contribute both its USB node and several disks to the same list.
  if (std::find(usbNodeIds.begin(), usbNodeIds.end(), device.id) != usbNodeIds.end())
    if (std::string node = NodeOf(sources, device.folder); !node.empty() && Refuses(sources, node, O_RDWR))
      nodes.push_back(std::move(node));
  if (device.id.vendor == kMakerUsbVendor)
    for (std::string& disk : DiskNodesBelow(sources, device.folder))
      if (Refuses(sources, disk, O_RDONLY | O_NONBLOCK)) nodes.push_back(std::move(disk));
  return nodes;
}

// Duplicates across the three sources do no harm, because the list is only searched with
// std::find.
std::vector<UsbId> UsbNodeIds() {
  std::vector<UsbId> ids = BulkPlayerUsbIds();
  ids.insert(ids.end(), std::begin(kMtpPlayerUsbIds), std::end(kMtpPlayerUsbIds));
  ids.push_back(kLegacyDriverUsbId);
  return ids;
}

}  // namespace

// O_CLOEXEC keeps the probe descriptor from leaking into programs started later.
int OpenDeviceNode(const std::string& node, int flags) { return open(node.c_str(), flags | O_CLOEXEC); }

// Devices with no refused node are left out; an unreadable sysfs yields an empty list.
std::vector<RefusedPlayer> FindRefusedHostPlayers(const DeviceAccessSources& sources) {
  std::vector<RefusedPlayer> refused;
  const std::vector<UsbId> usbNodeIds = UsbNodeIds();
  for (const UsbDevice& device : ListUsbDevices(sources.sysRoot))
    if (auto nodes = RefusedNodesOf(sources, device, usbNodeIds); !nodes.empty())
      refused.push_back({device.name, device.id, std::move(nodes)});
  return refused;
}
