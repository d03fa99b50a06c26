#pragma once
#include <optional>
#include <string>
#include <string_view>

// A block device as sysfs describes it.
struct BlockDevice {
  bool removable = false;   // its disk says so, or it hangs below a USB controller
  std::string diskName;     // the whole disk's kernel name: "sdb" for the partition sdb1
};

// The block device MAJ:MIN under `sysRoot` ("/sys"); empty when sysfs has no
// such block device (virtual file systems, FUSE).
std::optional<BlockDevice> DescribeBlockDevice(const std::string& sysRoot, unsigned major, unsigned minor);

// The pure parts, on the text sysfs gives.
bool ParseSysfsFlag(std::string_view text);   // "1\n"
std::string ParseUeventValue(std::string_view text, std::string_view key);
// True when a component of the device path is a USB root hub ("usb1").
bool IsUsbDevicePath(std::string_view devicePath);
