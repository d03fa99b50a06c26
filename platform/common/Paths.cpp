/*
 * Turns a system path into a host path by swapping every backslash for a slash.
 */
#include "platform/Paths.h"

#include <algorithm>

std::string HostPath(const std::string& systemPath) {
  std::string host = systemPath;
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}
