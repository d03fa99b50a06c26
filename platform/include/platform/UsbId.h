#pragma once
#include <cstdint>

// A USB device's vendor and product numbers.
struct UsbId {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  bool operator==(const UsbId&) const = default;
};
