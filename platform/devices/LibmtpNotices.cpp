// USB device data from udev for the libmtp backend: serial numbers, and the
// arrival and removal notices of MTP devices. Nothing here opens a device:
// udev's marks and libmtp's table tell an MTP device from a mouse.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "devices/Libmtp.h"

namespace {

// These are the udev action strings. Every other action, such as "change", gives no notice.
constexpr const char* kUdevAdd = "add";
constexpr const char* kUdevRemove = "remove";

// Maps udev's null results to "" so they can be stored in maps and compared.
std::string Text(const char* value) { return value ? value : ""; }

// A missing property reads as "", so every test on it treats absence as unset.
std::string Property(const UdevProps& props, const std::string& name) {
  const auto found = props.find(name);
  return found == props.end() ? std::string() : found->second;
}

struct UsbIds {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
};

// "PRODUCT" of a USB device is "vendor/product/bcd" in hex without leading zeros.
std::optional<UsbIds> IdsOf(const UdevProps& props) {
  // sscanf stops after the product field and skips the bcd: "4e8/6860/400" gives 0x4e8 and 0x6860.
  // Fewer than two hex fields give nullopt, and the casts keep the low 16 bits.
  unsigned vendor = 0;
  unsigned product = 0;
  if (std::sscanf(Property(props, "PRODUCT").c_str(), "%x/%x", &vendor, &product) != 2) return std::nullopt;
  return UsbIds{static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product)};
}

// Copies every udev property into the map, with null names or values as "".
UdevProps PropertiesOf(udev_device& device) {
  UdevProps props;
  for (udev_list_entry* entry = udev_device_get_properties_list_entry(&device); entry;
       entry = udev_list_entry_get_next(entry))
    props[Text(udev_list_entry_get_name(entry))] = Text(udev_list_entry_get_value(entry));
  return props;
}

}  // namespace

std::string CanonicalNameOf(const UdevProps& props) {
  const auto ids = IdsOf(props);
  // Without a readable PRODUCT the name is "". A missing ID_SERIAL_SHORT leaves the serial part
  // empty.
  return ids ? CanonicalUsbName(ids->vendor, ids->product, Property(props, "ID_SERIAL_SHORT")) : std::string();
}

bool SpeaksMtp(const UdevProps& props) { return Property(props, "ID_MTP_DEVICE") == "1"; }

std::optional<std::uint32_t> CMtpPresence::Notice(const std::string& action, const UdevProps& props) {
  const std::string path = Property(props, "DEVPATH");
  if (action == kUdevAdd) {
    const auto ids = IdsOf(props);
    // An add counts when udev marks the device as MTP or `listed_` accepts its ids. Its DEVPATH is
    // kept so its removal is recognized later, and a repeated add of the same path is reported
    // again.
    if (!SpeaksMtp(props) && !(ids && listed_(ids->vendor, ids->product))) return std::nullopt;
    present_.insert(path);
    return kNoticeDeviceArrival;
  }
  // A gone device's properties are udev's last record of it, which may lack the mark.
  if (action == kUdevRemove && (present_.erase(path) != 0 || SpeaksMtp(props))) return kNoticeDeviceRemoval;
  return std::nullopt;
}

bool LibmtpListsDevice(std::uint16_t vendorId, std::uint16_t productId) {
  LIBMTP_device_entry_t* table = nullptr;
  int count = 0;
  // A failed lookup or a null table reads as not listed.
  if (LIBMTP_Get_Supported_Devices_List(&table, &count) != 0 || !table) return false;
  return std::any_of(table, table + count, [&](const LIBMTP_device_entry_t& entry) {
    return entry.vendor_id == vendorId && entry.product_id == productId;
  });
}

std::string CanonicalUsbName(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vendorId, productId);
  return std::string("\\\\?\\usb#") + ids + "#" + serial;
}

// Returns "" on any udev failure or when no USB device matches. With several matches the first one
// listed is used.
std::string UsbSerial(std::uint32_t bus, std::uint8_t devnum) {
  UdevContext u(udev_new());
  if (!u) return {};
  UdevEnumerate list(udev_enumerate_new(u.get()));
  if (!list) return {};
  udev_enumerate_add_match_subsystem(list.get(), "usb");
  udev_enumerate_add_match_property(list.get(), "DEVTYPE", "usb_device");
  // sysfs holds busnum and devnum as decimal text, so bus 3 is matched as "3".
  udev_enumerate_add_match_sysattr(list.get(), "busnum", std::to_string(bus).c_str());
  udev_enumerate_add_match_sysattr(list.get(), "devnum", std::to_string(devnum).c_str());
  if (udev_enumerate_scan_devices(list.get()) < 0) return {};
  udev_list_entry* first = udev_enumerate_get_list_entry(list.get());
  if (!first) return {};
  UdevDevice device(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(first)));
  return device ? Text(udev_device_get_sysattr_value(device.get(), "serial")) : std::string();
}

// Each failed step returns early and no thread starts, so no notices arrive at all. The steps run
// in order: filter, receive, stop descriptor, present devices, thread.
CUsbNoticeMonitor::CUsbNoticeMonitor(Handler handler) : handler_(std::move(handler)), udev_(udev_new()) {
  if (!udev_) return;
  monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
  if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "usb", "usb_device") < 0 ||
      udev_monitor_enable_receiving(monitor_.get()) < 0)
    return;
  // Writing to this eventfd wakes the poll in Run so the thread can end.
  stopFd_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stopFd_) return;
  NotePresentDevices();   // after the monitor listens, so no device slips between the two
  thread_ = std::thread(&CUsbNoticeMonitor::Run, this);
}

CUsbNoticeMonitor::~CUsbNoticeMonitor() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // The value written only needs to make the eventfd readable. The join then waits for Run to
    // see it.
    [[maybe_unused]] const auto written = write(stopFd_.Get(), &one, sizeof one);
    thread_.join();
  }
}

void CUsbNoticeMonitor::Run() {
  pollfd fds[2] = {{udev_monitor_get_fd(monitor_.get()), POLLIN, 0}, {stopFd_.Get(), POLLIN, 0}};
  for (;;) {
    // With no timeout the thread sleeps until an event or a stop. A signal retries, and any other
    // poll error ends the thread.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop wins over a device event that is pending at the same time.
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      // A null result from udev is skipped and the loop goes on.
      UdevDevice device(udev_monitor_receive_device(monitor_.get()));
      if (device) Dispatch(*device);
    } else if (fds[0].revents) {
      return;   // the monitor socket broke: no more notices
    }
  }
}

// Records devices that are already attached so their removal is reported later. The notices this
// returns are discarded, so the handler sees no arrivals for them.
void CUsbNoticeMonitor::NotePresentDevices() {
  UdevEnumerate list(udev_enumerate_new(udev_.get()));
  if (!list || udev_enumerate_add_match_subsystem(list.get(), "usb") < 0 ||
      udev_enumerate_add_match_property(list.get(), "DEVTYPE", "usb_device") < 0 ||
      udev_enumerate_scan_devices(list.get()) < 0)
    return;
  for (udev_list_entry* entry = udev_enumerate_get_list_entry(list.get()); entry;
       entry = udev_list_entry_get_next(entry)) {
    UdevDevice device(udev_device_new_from_syspath(udev_.get(), udev_list_entry_get_name(entry)));
    if (device) presence_.Notice(kUdevAdd, PropertiesOf(*device));
  }
}

void CUsbNoticeMonitor::Dispatch(udev_device& device) {
  const UdevProps props = PropertiesOf(device);
  if (const auto notice = presence_.Notice(Text(udev_device_get_action(&device)), props))
    handler_(*notice, CanonicalNameOf(props));
}
