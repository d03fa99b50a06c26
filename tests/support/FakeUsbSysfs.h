#pragma once
// A sysfs tree of USB devices as the kernel lays it out: device folders
// under devices/ with their uevent, attributes and "subsystem" links, and
// the links of bus/usb/devices and class/. Good for the players' access
// check and, bound over /sys, for udev itself.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "TestUtil.h"

namespace testutil {

class CFakeUsbSysfs {
 public:
  using Path = std::filesystem::path;

  explicit CFakeUsbSysfs(Path root) : root_(std::move(root)) {
    const Path hub = Device(root_ / "devices/pci0000:00/0000:00:14.0/usb1", "bus/usb",
                            "DEVTYPE=usb_device\nDEVNAME=bus/usb/001/001\nMAJOR=189\nMINOR=0\n");
    Attributes(hub, 0x1d6b, 0x0002, "xHCI Host Controller");
    Link(root_ / "bus/usb/devices/usb1", hub);
  }

  // Whole USB device "1-PORT" with one interface; its node is bus/usb/001/(PORT+1).
  Path AddUsbDevice(int port, std::uint16_t vendor, std::uint16_t product, const std::string& name) {
    const std::string id = "1-" + std::to_string(port);
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", port + 1);
    const Path device = Device(root_ / "devices/pci0000:00/0000:00:14.0/usb1" / id, "bus/usb",
                               std::string("DEVTYPE=usb_device\nDEVNAME=") + node + "\nMAJOR=189\nMINOR=" +
                                   std::to_string(port) + "\n");
    Attributes(device, vendor, product, name);
    Link(root_ / "bus/usb/devices" / id, device);
    const Path interface = Device(device / (id + ":1.0"), "bus/usb", "DEVTYPE=usb_interface\n");
    Link(root_ / "bus/usb/devices" / interface.filename(), interface);
    return device;
  }

  struct Disk {
    Path whole, partition, generic;   // device folders
  };

  // A SCSI disk with one partition, and its SCSI generic node, below a USB device's interface.
  Disk AddDisk(const Path& usbDevice, const std::string& disk, const std::string& generic, int lun = 0) {
    const Path scsi = Device(usbDevice / (usbDevice.filename().string() + ":1.0/host6/target6:0:0/6:0:0:" +
                                          std::to_string(lun)),
                             "bus/scsi", "DEVTYPE=scsi_device\n");
    const Path whole = Device(scsi / "block" / disk, "class/block", "DEVTYPE=disk\nDEVNAME=" + disk + "\nMAJOR=8\nMINOR=16\n");
    const Path part = Device(whole / (disk + "1"), "class/block",
                             "DEVTYPE=partition\nDEVNAME=" + disk + "1\nMAJOR=8\nMINOR=17\nPARTN=1\n");
    WriteFile(part / "partition", "1\n");
    const Path sg = Device(scsi / "scsi_generic" / generic, "class/scsi_generic", "DEVNAME=" + generic + "\nMAJOR=21\nMINOR=1\n");
    Link(root_ / "class/block" / disk, whole);
    Link(root_ / "class/block" / part.filename(), part);
    Link(root_ / "class/scsi_generic" / generic, sg);
    return {whole, part, sg};
  }

 private:
  // A device folder with its uevent and its link to its subsystem's folder ("bus/usb", "class/block").
  Path Device(const Path& folder, const std::string& subsystem, const std::string& uevent) {
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(root_ / subsystem);
    WriteFile(folder / "uevent", uevent);
    Link(folder / "subsystem", root_ / subsystem);
    return folder;
  }

  static void Attributes(const Path& device, std::uint16_t vendor, std::uint16_t product, const std::string& name) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x\n", vendor);
    WriteFile(device / "idVendor", text);
    std::snprintf(text, sizeof text, "%04x\n", product);
    WriteFile(device / "idProduct", text);
    if (!name.empty()) WriteFile(device / "product", name + "\n");
  }

  // Relative, as sysfs makes them, so the tree works wherever it is mounted.
  static void Link(const Path& link, const Path& target) {
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_directory_symlink(target.lexically_relative(link.parent_path()), link);
  }

  Path root_;
};

}  // namespace testutil
