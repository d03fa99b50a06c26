/*
 * Parses "vvvv:pppp" USB IDs, single or in comma-separated lists. The bulk player list is read
 * from a setting that has a built-in default.
 */
#include "platform/PlayerUsbIds.h"

#include <charconv>
#include <sstream>

#include "platform/AsciiText.h"
#include "platform/HostFolders.h"

namespace {

// Exactly four hex digits.
bool ReadHex16(std::string_view text, std::uint16_t& value) {
  if (text.size() != 4) return false;
  // Base-16 parse that must consume all four characters; four hex digits always fit in 16 bits.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<UsbId> ParseUsbId(std::string_view text) {
  UsbId id;
  // Accepts exactly "045e:0040"-shaped text.
  if (text.size() != 9 || text[4] != ':' || !ReadHex16(text.substr(0, 4), id.vendor) ||
      !ReadHex16(text.substr(5), id.product))
    return std::nullopt;
  return id;
}

std::vector<UsbId> ParseUsbIdList(const std::string& text) {
  std::vector<UsbId> ids;
  std::istringstream in(text);
  for (std::string entry; std::getline(in, entry, ',');)
    if (const auto id = ParseUsbId(Trim(entry))) ids.push_back(*id);
  return ids;
}

std::vector<UsbId> BulkPlayerUsbIds() { return ParseUsbIdList(Setting(kBulkUsbIdsSetting, kDefaultBulkUsbIds)); }
