// Fuzz target for the INF reader: any bytes load, and every lookup agrees with
// a plain model of the rules. Names and keys come from the input itself.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/InfFile.h"

namespace {

// The piece size at which LoadText splits long lines.
constexpr std::size_t kPiece = 1023;
// Probes come only from the first 64 lines, and kMaxProbes caps the harvested names and keys,
// which bounds the lookups per input.
constexpr std::size_t kProbeLines = 64;
constexpr std::size_t kMaxProbes = 8;

// Aborts, so the fuzzer records any disagreement as a crash.
void Require(bool ok) {
  if (!ok) std::abort();
}

char Fold(char c, int caseSensitive) {
  // The model folds only A to Z, and only when case-insensitive, matching the FoldsAsciiOnly test.
  return (!caseSensitive && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Same(std::string_view a, std::string_view b, int caseSensitive) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i], caseSensitive) != Fold(b[i], caseSensitive)) return false;
  return true;
}

// Joining the pieces back must give the text after CR LF folding: a piece
// shorter than a full read ended at an LF (or at the end of the text).
void CheckLines(const CInfFile& inf, std::string_view bytes) {
  // Removes the CR of each CR LF pair, giving the text the pieces should join back to.
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text.push_back(bytes[i]);
  std::string joined;
  for (const auto& line : inf.lines) {
    Require(line.size() <= kPiece && line.find('\n') == std::string::npos);
    joined += line;
    // A full 1023-byte piece continues on the next line, so no LF follows it. For example, 1023
    // x's then an LF give pieces of 1023 and 0 bytes, which join back to the 1023 x's and one LF.
    if (line.size() < kPiece) joined.push_back('\n');
  }
  // If the text ends without an LF, a short last piece still gets one appended, so both forms are
  // accepted.
  if (text.empty() || text.back() == '\n')
    Require(joined == text);
  else
    Require(joined == text || joined == text + "\n");
}

int ModelFindSection(const CInfFile& inf, const std::string& name) {
  for (std::size_t i = 0; i < inf.lines.size(); ++i)
    if (Same(inf.lines[i], "[" + name + "]", inf.caseSensitive)) return static_cast<int>(i);
  return -1;
}

int ModelFindKey(const CInfFile& inf, long long start, const std::string& key, std::string& value) {
  if (start < 0) return -1;
  const std::string prefix = key + " = ";
  for (auto i = static_cast<std::size_t>(start); i < inf.lines.size(); ++i) {
    const std::string& l = inf.lines[i];
    // A line longer than two bytes with brackets at both ends ends the search, so "[]" does not.
    if (l.size() > 2 && l.front() == '[' && l.back() == ']') return -1;
    // The "key = " prefix is compared under the fold, and everything after it is the value.
    if (l.size() >= prefix.size() && Same(std::string_view(l).substr(0, prefix.size()), prefix, inf.caseSensitive)) {
      value = l.substr(prefix.size());
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CheckFindKey(const CInfFile& inf, int start, const std::string& key) {
  // Both the real lookup and the model start from the same sentinel, so a write on failure is
  // caught too.
  std::string got = "\x01untouched";
  std::string want = got;
  Require(inf.FindKey(start, key, got) == ModelFindKey(inf, start, key, want));
  Require(got == want);
}

void CheckSplit(const std::string& value) {
  for (bool lower : {false, true}) {
    const auto items = SplitList(value, lower);
    std::size_t semis = 0;
    for (char c : value) semis += c == ';';
    // The item count must be the number of semicolons plus one, with no items for an empty value.
    Require(value.empty() ? items.empty() : items.size() == semis + 1);
    for (const auto& item : items) {
      Require(item.find(';') == std::string::npos);
      if (!item.empty()) {
        for (char end : {item.front(), item.back()}) Require(end != ' ' && end != '\t');
      }
      if (lower)
        for (char c : item) Require(!(c >= 'A' && c <= 'Z'));
    }
  }
}

// Section names from headers, keys from "KEY = " lines, and case-flipped copies.
void Probes(const CInfFile& inf, std::vector<std::string>& names, std::vector<std::string>& keys) {
  for (std::size_t i = 0; i < inf.lines.size() && i < kProbeLines; ++i) {
    const std::string& l = inf.lines[i];
    if (l.size() >= 2 && l.front() == '[' && l.back() == ']' && names.size() < kMaxProbes)
      names.push_back(l.substr(1, l.size() - 2));
    const auto eq = l.find(" = ");
    if (eq != std::string::npos && keys.size() < kMaxProbes) keys.push_back(l.substr(0, eq));
  }
  // The first and last lines are added whole, so odd headers and odd entries are also probed.
  names.push_back(inf.lines.empty() ? std::string() : inf.lines.front());
  keys.push_back(inf.lines.empty() ? std::string() : inf.lines.back());
  // A case-flipped copy of each list's first probe exercises the folding in both modes.
  for (auto* list : {&names, &keys}) {
    if (list->empty()) continue;
    std::string flipped = list->front();
    for (char& c : flipped)
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) c = static_cast<char>(c ^ 0x20);
    list->push_back(flipped);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Each input is loaded twice, once with exact matching and once with folding.
  for (int caseSensitive : {1, 0}) {
    CInfFile inf;
    inf.caseSensitive = caseSensitive;
    inf.LoadText(bytes);
    CheckLines(inf, bytes);

    std::vector<std::string> names;
    std::vector<std::string> keys;
    Probes(inf, names, keys);
    const int count = static_cast<int>(inf.lines.size());
    for (const auto& key : keys)
      for (int start : {INT_MIN, -1, 0, count - 1, count, count + 1, INT_MAX}) CheckFindKey(inf, start, key);

    for (const auto& name : names) {
      const int header = inf.FindSection(name);
      Require(header == ModelFindSection(inf, name));
      for (const auto& key : keys) {
        if (header >= 0) CheckFindKey(inf, header + 1, key);
        std::string value = "\x01untouched";
        std::string found = value;
        const bool ok = inf.GetValue(name, key, value);
        // GetValue must agree with FindSection followed by FindKey from the line after the header,
        // including what it writes into the value.
        Require(ok == (header >= 0 && inf.FindKey(header + 1, key, found) >= 0));
        Require(value == found);
        if (ok) CheckSplit(value);
      }
    }
  }
  // SplitList is also checked on the first 4096 raw bytes, whether or not they form any entry.
  CheckSplit(std::string(bytes.substr(0, 4096)));
  return 0;
}
