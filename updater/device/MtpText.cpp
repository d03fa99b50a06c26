/*
 * Parses text read from devices. It takes the USB vendor and product ids from a device's canonical
 * name, and the version number and detail from a firmware version string. It also checks whether a
 * player's ids appear in a list of supported devices.
 */
#include "device/MtpText.h"

#include "platform/AsciiText.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// From `from` up to the next `stop` or the end.
std::string Until(const std::string& text, std::size_t from, char stop) {
  const auto end = text.find(stop, from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The text between dash `after` and the next dash; empty when that dash is missing.
std::string DashField(const std::string& text, std::size_t after) {
  if (after == std::string::npos) return {};
  const auto next = text.find('-', after + 1);
  return next == std::string::npos ? std::string() : text.substr(after + 1, next - after - 1);
}

std::size_t NextDash(const std::string& text, std::size_t after) {
  return after == std::string::npos ? std::string::npos : text.find('-', after + 1);
}

}  // namespace

void ParseUsbIds(const std::string& canonicalName, std::string& vendor, std::string& product) {
  vendor.clear();
  product.clear();
  const auto hash = canonicalName.find('#');
  if (hash == std::string::npos) return;
  // Only the segment after the first '#', up to the next one, is searched. For example,
  // "usb#vid_0a1b&pid_2c3d&mi_00#x" gives vendor "0a1b" and product "2c3d".
  const std::string segment = Lower(Until(canonicalName, hash + 1, '#'));
  const auto vid = segment.find("vid_");
  if (vid == std::string::npos) return;
  // Without "pid_", the vendor is kept and the product stays empty.
  vendor = Until(segment, vid + 4, '&');
  // A composite device's name goes on with "&mi_NN": that is not part of the product.
  if (const auto pid = segment.find("pid_"); pid != std::string::npos) product = Until(segment, pid + 4, '&');
}

std::string ExtractVersionNumber(const std::string& text) {
  const auto dot = text.find('.');
  // Only the first dot counts: "v12.34b" gives "12.34", and a text with no digits around the dot,
  // such as "a.b", gives ".".
  if (dot == std::string::npos || dot == 0) return "0.0";
  std::size_t begin = dot;
  while (begin > 0 && IsDigit(text[begin - 1])) --begin;
  std::size_t end = dot + 1;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return text.substr(begin, end - begin);
}

int IsPfdFirmware(const std::string& firmwareVersionText) {
  return Lower(firmwareVersionText).find("-f-") != std::string::npos ? 1 : 0;
}

VersionTextParts SplitVersionText(const std::string& firmwareVersionText) {
  VersionTextParts parts;
  std::string w = firmwareVersionText;
  // Text before "Platform:" is dropped, so its dashes do not count.
  if (const auto platform = w.find("Platform:"); platform != std::string::npos) w = w.substr(platform);
  const auto first = w.find('-');
  if (first == std::string::npos) {
    parts.versionNumber = ExtractVersionNumber(w);
    return parts;
  }
  parts.dashFlag = 1;
  const auto second = NextDash(w, first);
  const auto third = NextDash(w, second);
  // Example: "P-1.20-abc-def" gives version "1.20" and detail "abc_def". With no second dash the
  // version field is empty and becomes "0.0"; with no third dash the detail is "_".
  parts.versionNumber = ExtractVersionNumber(Trim(DashField(w, first), " "));
  const std::string rest = third == std::string::npos ? std::string() : w.substr(third + 1);
  parts.detailText = Trim(DashField(w, second), " ") + "_" + rest;
  return parts;
}

bool ListsPlayer(const std::string& canonicalName, const std::vector<std::string>& supportedDevices) {
  std::string vendor;
  std::string product;
  ParseUsbIds(canonicalName, vendor, product);
  // A name without both ids matches nothing.
  if (vendor.empty() || product.empty()) return false;
  // Example: vendor "0a1b" and product "2c3d" look for "0x0a1b_0x2c3d" anywhere within each entry.
  const std::string key = Lower("0x" + vendor + "_0x" + product);
  for (const auto& entry : supportedDevices)
    if (Lower(entry).find(key) != std::string::npos) return true;
  return false;
}
