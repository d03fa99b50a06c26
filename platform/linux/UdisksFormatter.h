#pragma once
#include <cstdint>
#include <string>

#include "platform/Formatter.h"

enum class UdisksFormat {
  Unavailable,   // no bus, no udisks2 there, or no udisks2 object for the device: nothing was reported
  Ran,           // the whole sequence ran, kFormatDone included
};

// Formats `target` through udisks2 on the system bus (DBUS_SYSTEM_BUS_ADDRESS
// when set), so that no root is needed. `fat` is "16" or "32"; `label` is
// already a FAT label.
UdisksFormat FormatThroughUdisks(const FormatTarget& target, const char* fat, const std::string& label,
                                 std::uint32_t clusterSize, const FormatProgressCallback& callback);
