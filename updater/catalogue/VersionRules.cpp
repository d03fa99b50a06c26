/*
 * Compares and parses the short texts a catalogue carries: version numbers, a burn threshold, a
 * memory range and semicolon lists. Every number goes through LeadingNumber, which reads like
 * atoi. Junk after the digits is ignored, and a text with no digits reads as 0. Versions are split
 * at the first dot into a numeric major and a textual minor, and each rule reads the minor its own
 * way.
 */
#include "catalogue/VersionRules.h"

#include <cctype>
#include <cstdint>

#include "catalogue/InfFile.h"

namespace {

// The decimal value of the leading digits (after blanks and a sign), as the C
// runtime's atoi reads it; saturates instead of overflowing on long digit runs.
std::int64_t LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // Only one sign is taken: "--5" stops at the second '-' and reads 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // Digits stop counting once the value reaches 10^12. One more digit can still be added before
  // the check, so the value stays far inside the int64 range.
  constexpr std::int64_t kLimit = 1'000'000'000'000;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (value < kLimit) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

// A version split at its first dot; the minor stays text because the rules read it differently.
struct VersionParts {
  std::int64_t major = 0;
  std::string minor;
};

// Split at the first ".": no "." gives major 0 and the whole text as minor.
VersionParts SplitVersion(const std::string& text) {
  const auto dot = text.find('.');
  if (dot == std::string::npos) return {0, text};
  // The major is the number before the dot; the minor keeps its text with leading zeros, so "1.05"
  // gives minor "05".
  return {LeadingNumber(std::string_view(text).substr(0, dot)), text.substr(dot + 1)};
}

// Pads on the right to three characters before reading: "2" reads 200, "19" reads 190, "05" reads
// 50. A minor longer than three is read whole, so "1234" is 1234.
std::int64_t PaddedMinor(std::string minor) {
  while (minor.size() < 3) minor += '0';
  return LeadingNumber(minor);
}

VersionVerdict Order(std::int64_t a, std::int64_t b) { return a > b ? kVersionNewer : a < b ? kVersionOlder : kVersionSame; }

}  // namespace

bool ContainsText(const std::vector<std::string>& items, const std::string& text) {
  for (const std::string& item : items)
    if (SameText(item, text)) return true;
  return false;
}

VersionVerdict CompareVersion(const std::string& newText, const std::string& currentText) {
  // The empty cases come first. An empty offer is always older, and otherwise an empty current
  // version counts as the same. Two empty texts therefore give older.
  if (newText.empty()) return kVersionOlder;
  if (currentText.empty()) return kVersionSame;
  const VersionParts offered = SplitVersion(newText);
  const VersionParts current = SplitVersion(currentText);
  // Majors decide first: "2.0" against "1.999" is newer although its minor is smaller.
  if (offered.major != current.major) return Order(offered.major, current.major);
  return Order(PaddedMinor(offered.minor), PaddedMinor(current.minor));
}

// Unlike CompareVersion, the minors are not padded. Until "1.5" against current "1.32" compares 5
// with 32 and gives 0. An empty current version always needs the key; a larger current major, or
// equal majors of 0, never does.
int BurnKeyRequired(const std::string& untilText, const std::string& currentText) {
  if (untilText.empty()) return 0;
  if (currentText.empty()) return 1;
  const VersionParts until = SplitVersion(untilText);
  const VersionParts current = SplitVersion(currentText);
  if (until.major < current.major) return 0;
  if (until.major > current.major) return 1;
  if (until.major == 0) return 0;
  return LeadingNumber(until.minor) > LeadingNumber(current.minor) ? 1 : 0;
}

int SizeAllowedByRange(const CInfFile& catalogue, const std::string& deviceKey, const std::string& sizeText) {
  std::string range;
  // Without a "~" the high bound is 0, so only sizes from low up to 0 pass.
  if (!catalogue.GetValue(deviceKey, "SET_CROSS_ALLOWMEMORYRANGE", range)) return 0;
  const auto tilde = range.find('~');
  const std::int64_t low = LeadingNumber(Trim(range.substr(0, tilde)));
  const std::int64_t high = tilde == std::string::npos ? 0 : LeadingNumber(Trim(range.substr(tilde + 1)));
  std::int64_t size = LeadingNumber(sizeText);
  // A trailing G or g multiplies by 1024: "8G" is 8192, inside "4096~16384". "8GB" ends in B and
  // stays 8.
  if (!sizeText.empty() && (sizeText.back() == 'G' || sizeText.back() == 'g')) size *= 1024;
  return low <= size && size <= high ? 1 : 0;
}

std::vector<std::string> SplitCatalogueList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    // On the last item, end is npos, and npos - start as the length still reaches the end of the
    // text; the loop then stops.
    const auto end = text.find(';', start);
    items.push_back(Lower(Trim(std::string_view(text).substr(start, end - start))));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The loop always pushes at least one item, so back() is valid. An empty text gives an empty
  // list, while "a;;b" keeps its empty middle item.
  if (items.back().empty()) items.pop_back();
  return items;
}
