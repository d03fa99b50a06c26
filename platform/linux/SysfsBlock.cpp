/*
 * Reads Linux sysfs to describe block devices. From a major:minor number it finds the device's
 * folder, climbs from a partition to its whole disk, and reports whether the disk is removable or
 * sits under a USB root hub, along with its /dev name and sysfs folder. It also builds standard
 * INQUIRY data from the disk's vendor, model, revision and type attributes. Small helpers read
 * attributes, parse 0/1 flags and pick values out of uevent KEY=value lines.
 */
#include "linux/SysfsBlock.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ScsiPassThroughBlock.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadSmallFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsRootHub(std::string_view component) {
  // Matches "usb" followed by one or more digits only: "usb1" and "usb12" match, while "usb" and
  // "usb1-2" do not.
  if (component.size() <= 3 || component.substr(0, 3) != "usb") return false;
  return component.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> ReadSysfsAttribute(const std::string& path) {
  std::error_code ec;
  // A missing or non-regular file gives nullopt, unlike an empty attribute. One trailing newline
  // is stripped.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::string text = ReadSmallFile(path);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool ParseSysfsFlag(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  // True only when the first non-blank character is "1" and it is followed by the end, a newline
  // or a space: "1\n" and " 1" are true, "10" and "" are false.
  return first != std::string_view::npos && text[first] == '1' &&
         (first + 1 == text.size() || text[first + 1] == '\n' || text[first + 1] == ' ');
}

std::string ParseUeventValue(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The key must be followed directly by "=", and the first such line wins. With the key
    // DEVNAME, "DEVNAME=sdb" gives "sdb" and "DEVNAMEX=a" is skipped; no match gives "".
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
      return std::string(line.substr(key.size() + 1));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return {};
}

bool IsUsbDevicePath(std::string_view devicePath) {
  while (!devicePath.empty()) {
    const std::size_t end = std::min(devicePath.find('/'), devicePath.size());
    // Any path component naming a root hub marks the device as USB, e.g. ".../usb2/2-1/...".
    if (IsRootHub(devicePath.substr(0, end))) return true;
    devicePath.remove_prefix(std::min(end + 1, devicePath.size()));
  }
  return false;
}

std::optional<BlockDevice> DescribeBlockDevice(const std::string& sysRoot, unsigned major, unsigned minor) {
  std::error_code ec;
  const fs::path link = sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  // canonical follows the /sys/dev/block link to the device's real folder; an unknown number gives
  // nullopt.
  const fs::path device = fs::canonical(link, ec);
  if (ec) return std::nullopt;
  // A partition's folder lies inside its disk's folder.
  const fs::path disk = fs::exists(device / "partition", ec) ? device.parent_path() : device;
  BlockDevice block;
  // A USB disk whose removable flag is 0 still counts, through its path.
  block.removable = ParseSysfsFlag(ReadSmallFile(disk / "removable")) || IsUsbDevicePath(device.string());
  block.diskName = ParseUeventValue(ReadSmallFile(disk / "uevent"), "DEVNAME");
  block.diskFolder = disk.string();
  // Without a DEVNAME line, the folder's own name is used, e.g. "sdb".
  if (block.diskName.empty()) block.diskName = disk.filename().string();
  return block;
}

std::optional<std::vector<std::uint8_t>> SysfsInquiryData(const std::string& diskFolder) {
  const fs::path device = fs::path(diskFolder) / "device";
  const auto vendor = ReadSysfsAttribute(device / "vendor");
  const auto model = ReadSysfsAttribute(device / "model");
  const auto revision = ReadSysfsAttribute(device / "rev");
  // All three text attributes are required. The type is read as decimal, and an unreadable type
  // file gives 0.
  if (!vendor || !model || !revision) return std::nullopt;
  const auto type = static_cast<std::uint8_t>(std::strtoul(ReadSmallFile(device / "type").c_str(), nullptr, 10));
  return StandardInquiryData(type, ParseSysfsFlag(ReadSmallFile(fs::path(diskFolder) / "removable")), *vendor,
                             *model, *revision);
}
