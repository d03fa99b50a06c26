#pragma once
#include <string_view>

// A text from the server that holds a control byte never names a path or goes into a request.
inline bool HasControlByte(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}
