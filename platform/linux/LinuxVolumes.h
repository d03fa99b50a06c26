#pragma once
#include <functional>
#include <memory>
#include <string>

#include "linux/SgIo.h"
#include "platform/Volumes.h"

// Opens a whole-disk node for the pass-through: a descriptor, or -1 with errno
// set. A seam, so tests can be refused as an ordinary user is.
using OpenNodeCall = std::function<int(const std::string& node)>;
int OpenDiskNode(const std::string& node);

// Where the Linux volumes look; tests point them at a canned tree.
struct LinuxVolumeSources {
  std::string mountInfo = "/proc/self/mountinfo";
  std::string sysRoot = "/sys";
  std::string devRoot = "/dev";
  SgIoCall sgIo = SystemSgIo;
  OpenNodeCall openNode = OpenDiskNode;
};

// Removable mounted volumes get letters from here on, as the system gives
// removable drives after C: and D:.
inline constexpr char kFirstRemovableLetter = 'E';

std::unique_ptr<IVolumes> CreateLinuxVolumes(LinuxVolumeSources sources);
