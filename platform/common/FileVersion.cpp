#include "platform/FileVersion.h"

#include <cstdio>

std::string FileVersion::Text() const {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
  return text;
}
