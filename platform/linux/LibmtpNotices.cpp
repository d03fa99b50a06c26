// USB device data from udev for the libmtp backend: serial numbers, and the
// arrival and removal notices. Every USB device counts, as there is no telling
// an MTP device before it is opened; a notice only makes the updater look again.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "linux/Libmtp.h"

namespace {

// Turns udev's null for a missing value into an empty string, so callers can compare and
// concatenate without checks.
std::string Text(const char* value) { return value ? value : ""; }

// "PRODUCT" of a USB device's event is "vendor/product/bcd" in hex without leading zeros.
std::string NameOfEvent(udev_device& device) {
  // %x stops at the first '/', so "4e8/6860/400" gives vendor 0x4e8 and product 0x6860 and ignores
  // the bcd part. When PRODUCT is missing or unparsable, the name is empty.
  unsigned vendor = 0;
  unsigned product = 0;
  const char* ids = udev_device_get_property_value(&device, "PRODUCT");
  if (!ids || std::sscanf(ids, "%x/%x", &vendor, &product) != 2) return {};
  return CanonicalUsbName(static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product),
                          Text(udev_device_get_property_value(&device, "ID_SERIAL_SHORT")));
}

}  // namespace

std::string CanonicalUsbName(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vendorId, productId);
  return std::string("\\\\?\\usb#") + ids + "#" + serial;
}

// Finds the USB device with this bus and device number and returns its sysfs "serial" attribute.
// Only the first match is used, and any failure along the way returns an empty string.
std::string UsbSerial(std::uint32_t bus, std::uint8_t devnum) {
  UdevPtr<udev> u(udev_new());
  if (!u) return {};
  UdevPtr<udev_enumerate> list(udev_enumerate_new(u.get()));
  if (!list) return {};
  udev_enumerate_add_match_subsystem(list.get(), "usb");
  udev_enumerate_add_match_property(list.get(), "DEVTYPE", "usb_device");
  udev_enumerate_add_match_sysattr(list.get(), "busnum", std::to_string(bus).c_str());
  udev_enumerate_add_match_sysattr(list.get(), "devnum", std::to_string(devnum).c_str());
  if (udev_enumerate_scan_devices(list.get()) < 0) return {};
  udev_list_entry* first = udev_enumerate_get_list_entry(list.get());
  if (!first) return {};
  UdevPtr<udev_device> device(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(first)));
  return device ? Text(udev_device_get_sysattr_value(device.get(), "serial")) : std::string();
}

// If any setup step fails, the constructor returns early without starting the thread, and the
// monitor then delivers no notices.
CUsbNoticeMonitor::CUsbNoticeMonitor(Handler handler) : handler_(std::move(handler)), udev_(udev_new()) {
  if (!udev_) return;
  monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
  if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "usb", "usb_device") < 0 ||
      udev_monitor_enable_receiving(monitor_.get()) < 0)
    return;
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) return;
  thread_ = std::thread(&CUsbNoticeMonitor::Run, this);
}

CUsbNoticeMonitor::~CUsbNoticeMonitor() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // Writing to the eventfd wakes the poll in Run, which returns on any event on that descriptor.
    [[maybe_unused]] const auto written = write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  if (stopFd_ >= 0) close(stopFd_);
}

void CUsbNoticeMonitor::Run() {
  pollfd fds[2] = {{udev_monitor_get_fd(monitor_.get()), POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    // Blocks with no timeout. A poll error other than EINTR ends the thread for good.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop request is checked first, so a device event that arrives together with it is
    // dropped.
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      UdevPtr<udev_device> device(udev_monitor_receive_device(monitor_.get()));
      if (device) Dispatch(*device);
    } else if (fds[0].revents) {
      return;   // the monitor socket broke: no more notices
    }
  }
}

// Only "add" and "remove" produce a notice; other actions such as "change" are ignored. The
// handler runs on the monitor thread.
void CUsbNoticeMonitor::Dispatch(udev_device& device) {
  const std::string action = Text(udev_device_get_action(&device));
  if (action == "add") handler_(kNoticeDeviceArrival, NameOfEvent(device));
  if (action == "remove") handler_(kNoticeDeviceRemoval, NameOfEvent(device));
}
