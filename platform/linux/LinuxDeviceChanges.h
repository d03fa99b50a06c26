#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DeviceChanges.h"
#include "platform/Volumes.h"

// What a udev event means for the wizard.
struct UdevMeaning {
  bool devNodesChanged = false;   // a USB device came or went
  bool volumesMayChange = false;  // a block device changed: look at the volumes again
};

// "KEY=VALUE" lines, as udev lists a device's properties; lines without "=" are skipped.
std::map<std::string, std::string> ParseUdevProperties(std::string_view text);
UdevMeaning ClassifyUdevEvent(const std::map<std::string, std::string>& properties);

// The removable volumes' letters.
std::set<char> RemovableLetters(const std::vector<VolumeInfo>& volumes);
// One notice per letter: removals first, then arrivals, each in letter order.
std::vector<DeviceChangeNotice> VolumeChanges(const std::set<char>& before, const std::set<char>& after);

struct LinuxDeviceChangeSources {
  std::string mountInfo = "/proc/self/mountinfo";
  bool useUdev = true;
};
std::unique_ptr<IDeviceChanges> CreateLinuxDeviceChanges(IVolumes& volumes, LinuxDeviceChangeSources sources);
