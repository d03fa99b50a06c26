/*
 * Decides whether an update-list entry must be installed. Version strings are read as four numbers
 * and compared in order. CompareFileWithEntry combines that comparison with an exact MD5 text
 * match into a FileComparison. FileEntryNeeded then maps that result, together with whether the
 * target exists, onto the entry's mode. ModeCompares and ModeChecksVersion say which of those
 * comparisons a mode reads.
 */
#include "EntryDecision.h"

#include <array>
#include <cctype>

namespace {

// sscanf("%d.%d.%d.%d"): each number after optional white space and sign; a
// "." must follow exactly; the first mismatch ends the reading.
std::array<long long, 4> VersionNumbers(const std::string& text) {
  // Numbers that are never read stay 0, so "1.2" reads as 1, 2, 0, 0 and "x" reads as all zeros.
  std::array<long long, 4> n{};
  std::size_t i = 0;
  for (std::size_t k = 0; k < n.size(); ++k) {
    if (k > 0) {
      if (i >= text.size() || text[i] != '.') break;
      ++i;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) break;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
      if (value < (1LL << 40)) value = value * 10 + (text[i] - '0');
    n[k] = negative ? -value : value;
  }
  return n;
}

}  // namespace

// Returns 1 or 2 rather than a signed difference. For example, "1.2" against "1.10" reads 2 < 10
// at the second place and returns 1.
int CompareVersions(const std::string& a, const std::string& b) {
  const auto x = VersionNumbers(a), y = VersionNumbers(b);
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (x[k] < y[k]) return 1;
    if (x[k] > y[k]) return 2;
  }
  return 0;
}

FileComparison CompareFileWithEntry(const std::string& fileVersion, const std::string& fileMd5,
                                    const std::string& version, const std::string& checksum, bool checkVersion) {
  if (checkVersion) {
    const int order = CompareVersions(fileVersion, version);
    if (order == 1) return kFileOlder;
    if (order == 2) return kFileNewer;
  }
  // Equal versions, or no version check, leave the MD5 text to decide; the comparison is exact, so
  // the same digest in another letter case counts as differing.
  return fileMd5 == checksum ? kFileSame : kFileDigestDiffers;
}

bool ModeCompares(int mode) { return mode == kNewerVersion || mode == kAnyDifference || mode == kChecksumOnly; }
bool ModeChecksVersion(int mode) { return mode == kNewerVersion || mode == kAnyDifference; }

bool FileEntryNeeded(int mode, bool present, FileComparison m, const std::string& version) {
  switch (mode) {
    // A newer file is never replaced here, and a digest difference only counts when the entry
    // lists no version.
    case kNewerVersion: return !present || m == kFileOlder || (m == kFileDigestDiffers && version.empty());
    case kAnyDifference: return !present || m != kFileSame;
    case kChecksumOnly: return !present || m == kFileDigestDiffers;
    case kRemoveFile:
    // These modes depend on presence alone, so the comparison argument is ignored.
    case kReplaceWhenPresent: return present;
    default: return false;
  }
}
