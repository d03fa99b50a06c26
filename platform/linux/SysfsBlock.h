#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A block device as sysfs describes it.
struct BlockDevice {
  bool removable = false;   // its disk says so, or it hangs below a USB controller
  std::string diskName;     // the whole disk's kernel name: "sdb" for the partition sdb1
  std::string diskFolder;   // the whole disk's folder in sysfs
};

// The block device MAJ:MIN under `sysRoot` ("/sys"); empty when sysfs has no
// such block device (virtual file systems, FUSE).
std::optional<BlockDevice> DescribeBlockDevice(const std::string& sysRoot, unsigned major, unsigned minor);

// The standard INQUIRY data the kernel read from the SCSI device of a disk
// (its sysfs folder), rebuilt from the identity sysfs shows; empty when sysfs
// shows none (a card reader's MMC disk, say).
std::optional<std::vector<std::uint8_t>> SysfsInquiryData(const std::string& diskFolder);

// An attribute's text without the newline sysfs ends it with; empty when the file is not there.
std::optional<std::string> ReadSysfsAttribute(const std::string& path);

// The pure parts, on the text sysfs gives.
bool ParseSysfsFlag(std::string_view text);   // "1\n"
std::string ParseUeventValue(std::string_view text, std::string_view key);
// True when a component of the device path is a USB root hub ("usb1").
bool IsUsbDevicePath(std::string_view devicePath);
