#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/DeviceAccess.h"

// Opens a node as the player's backend would: a descriptor, or -1 with errno
// set. A seam, so tests can be refused as an ordinary user is.
using OpenDeviceNodeCall = std::function<int(const std::string& node, int flags)>;
int OpenDeviceNode(const std::string& node, int flags);

// Where the check looks; tests point it at a canned tree.
struct DeviceAccessSources {
  std::string sysRoot = "/sys";
  std::string devRoot = "/dev";
  OpenDeviceNodeCall openNode = OpenDeviceNode;
};

// The USB devices of sysfs that are players by the ids the rules file grants,
// whose node refuses the user (EACCES, EPERM): the whole USB device opened for
// reading and writing (libusb, libmtp), a mass-storage player's whole disk
// for reading (the INQUIRY).
std::vector<RefusedPlayer> FindRefusedHostPlayers(const DeviceAccessSources& sources);
