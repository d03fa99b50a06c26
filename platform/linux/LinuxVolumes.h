#pragma once
#include <memory>
#include <string>

#include "linux/SgIo.h"
#include "platform/Volumes.h"

// Where the Linux volumes look; tests point them at a canned tree.
struct LinuxVolumeSources {
  std::string mountInfo = "/proc/self/mountinfo";
  std::string sysRoot = "/sys";
  std::string devRoot = "/dev";
  SgIoCall sgIo = SystemSgIo;
};

// Removable mounted volumes get letters from here on, as the system gives
// removable drives after C: and D:.
inline constexpr char kFirstRemovableLetter = 'E';

std::unique_ptr<IVolumes> CreateLinuxVolumes(LinuxVolumeSources sources);
