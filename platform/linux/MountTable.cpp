/*
 * Parses the text of /proc/self/mountinfo into MountEntry records. ParseMountInfo cuts the text
 * into lines; ParseMountInfoLine splits each line on spaces, finds the "-" that ends the optional
 * fields, and takes the device number, root, mount point, file system type and source. Octal
 * escapes are decoded on the way.
 */
#include "linux/MountTable.h"

#include <charconv>

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    // A run of spaces counts as one separator. Only spaces split fields, since the kernel writes
    // tabs inside fields as escapes.
    const std::size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, end - start));
    pos = end;
  }
  return fields;
}

bool ParseDeviceNumber(std::string_view text, unsigned& major, unsigned& minor) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const char* end = text.data() + text.size();
  // Both halves must be decimal and use up their whole text: "8:1" parses, while "8:1x", ":1" and
  // "8" fail.
  auto [majorEnd, majorErr] = std::from_chars(text.data(), text.data() + colon, major);
  auto [minorEnd, minorErr] = std::from_chars(text.data() + colon + 1, end, minor);
  return majorErr == std::errc() && minorErr == std::errc() && majorEnd == text.data() + colon && minorEnd == end;
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // All three octal digits must be present, so a backslash not followed by three of them is
    // copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
        IsOctal(field[i + 3])) {
      // For example, "\040" becomes 4*8+0 = 32, a space, and "\134" becomes 92, a backslash.
      out.push_back(static_cast<char>((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// "36 35 98:0 /root /mount/point rw,noatime [optional fields...] - fstype source options"
std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
  const auto fields = SplitFields(line);
  // The optional fields start at index 6, and the scan stops at the first "-".
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  // A line with no "-" leaves dash equal to the field count and fails here, as does one missing
  // the type or source after it.
  if (fields.size() < 6 || dash + 2 >= fields.size()) return std::nullopt;
  MountEntry entry;
  if (!ParseDeviceNumber(fields[2], entry.major, entry.minor)) return std::nullopt;
  entry.root = UnescapeMountField(fields[3]);
  entry.mountPoint = UnescapeMountField(fields[4]);
  entry.fsType = UnescapeMountField(fields[dash + 1]);
  entry.source = UnescapeMountField(fields[dash + 2]);
  return entry;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> entries;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (auto entry = ParseMountInfoLine(text.substr(0, end))) entries.push_back(std::move(*entry));
    // The min keeps the last line, which has no newline, from removing past the end.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return entries;
}
