/*
 * Turns the update list's text into entries, one line at a time. Each line is split at "|", its
 * first field picks the kind, and the remaining fields are read by position. File and package
 * entries are dropped when their name, folder token or sub-folder would lead outside their folder.
 * Registry entries skip that check.
 */
#include "UpdateList.h"

#include <cctype>

#include "ControlBytes.h"

namespace {

std::string Trimmed(std::string_view s) {
  // The unsigned char cast keeps bytes above 0x7F out of the negative range, where isspace is
  // undefined.
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Fields at "|"; all but the last one present trimmed, missing ones empty.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  // Each "|" closes a trimmed field, and the text after the last bar becomes the final field as it
  // stands. For example, " a |b| c " gives "a", "b" and " c ", and a trailing bar gives an empty
  // last field.
  for (std::size_t start = 0;;) {
    const std::size_t bar = line.find('|', start);
    if (bar == std::string_view::npos) {
      fields.emplace_back(line.substr(start));
      break;
    }
    fields.push_back(Trimmed(line.substr(start, bar - start)));
    start = bar + 1;
  }
  return fields;
}

bool HasParentElement(std::string_view path) {
  std::size_t start = 0;
  // The loop runs while start is at most the size, so the element after a final separator is still
  // checked. "a/.." is caught, while "a..b" and "..x" are not.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool IsAbsolute(std::string_view path) {
  // A leading separator counts as absolute, and so does a colon anywhere, as in "C:x".
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || path.find(':') != std::string_view::npos;
}

// A path below its folder: no "..", not absolute, no control bytes.
bool StaysInside(std::string_view path) { return !HasParentElement(path) && !IsAbsolute(path) && !HasControlByte(path); }

// What a folder token adds below its base folder.
std::string_view TokenRest(std::string_view token) {
  // Only the start of the token is compared, so "$SYSDIR\sub" leaves "\sub" and "$INSTDIRx" leaves
  // "x".
  for (std::string_view base : {"$SYSDIR", "$WINDIR", "$INSTDIR"})
    if (token.substr(0, base.size()) == base) return token.substr(base.size());
  return "";   // any other token: the launcher's own folder
}

bool SafeFile(const UpdateEntry& e) {
  // The name must be a bare file name with no separator at all.
  if (e.name.find_first_of("/\\") != std::string::npos || !StaysInside(e.name)) return false;
  std::string rest = Trimmed(TokenRest(e.dirToken));
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.erase(0, 1);
  // The sub-folder is checked only for ".." elements and control bytes.
  return StaysInside(rest) && !HasParentElement(e.subFolder) && !HasControlByte(e.subFolder);
}

}  // namespace

// Digits are added only while the value is below 2^53, so a long run of digits stops growing
// instead of overflowing. For example, "  -12ab" gives -12, and "x5" gives 0.
long long LeadingNumber(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long long value = 0;
  for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i)
    if (value < (1LL << 53)) value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

std::optional<UpdateEntry> ParseUpdateLine(std::string_view line) {
  const std::vector<std::string> f = SplitFields(line);
  // A missing field reads as a shared empty string, so a short line leaves its later fields empty
  // or 0.
  const auto field = [&f](std::size_t i) -> const std::string& {
    static const std::string empty;
    return i < f.size() ? f[i] : empty;
  };
  const auto number = [&field](std::size_t i) { return static_cast<int>(LeadingNumber(field(i))); };
  UpdateEntry e;
  const int kind = number(0);
  if (kind == kFileEntry) {
    e.kind = kFileEntry;
    e.name = field(1), e.version = field(2), e.registerModule = number(3);
    // An empty folder token falls back to "$INSTDIR".
    e.dirToken = field(4).empty() ? "$INSTDIR" : field(4);
    e.subFolder = field(5), e.mode = number(6), e.reboot = number(7), e.run = number(8);
    e.checksum = field(9), e.extra = field(10), e.zipped = number(11), e.size = LeadingNumber(field(12));
  } else if (kind == kRegistryEntry) {
    e.kind = kRegistryEntry;
    e.name = field(1), e.regRoot = number(2), e.regKey = field(3), e.regType = number(4);
    e.regValueName = field(5), e.regData = field(6), e.regDelete = number(7);
    // Registry lines return here, without the name and path checks below.
    return e;
  } else if (kind == kPackageEntry) {
    e.kind = kPackageEntry;
    e.name = field(1), e.version = field(2);
  } else {
    return std::nullopt;
  }
  if (e.name.empty() || !SafeFile(e)) return std::nullopt;
  return e;
}

std::vector<UpdateEntry> ParseUpdateList(std::string_view text) {
  std::vector<UpdateEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A CRLF line end is handled by dropping the '\r' before parsing.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);   // text mode reads CRLF as one line end
    // Lines that do not parse are skipped, and their entries are left out of the result.
    if (auto entry = ParseUpdateLine(line)) entries.push_back(std::move(*entry));
    start = end + 1;
  }
  return entries;
}
