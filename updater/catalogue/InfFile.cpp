/*
 * Loads catalogue bytes and splits them into lines as text-mode reading with 1023-byte reads
 * would, then answers section and key lookups by linear scans. FindSection gives a header's index,
 * FindKey scans from the next line up to the following header, and GetValue chains the two.
 * caseSensitive picks exact or SameText comparison for both.
 */
#include "catalogue/InfFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/AsciiText.h"

namespace {

// fgets with a 1024-byte buffer: at most 1023 bytes per read.
constexpr std::size_t kReadPiece = 1023;

bool IsHeader(const std::string& line) {
  return line.size() > 2 && line.front() == '[' && line.back() == ']';
}

}  // namespace

bool CInfFile::Load(const std::string& hostPath) {
  lines.clear();
  std::error_code ec;
  // Opening a folder for reading succeeds on Linux; the original could not.
  if (std::filesystem::is_directory(hostPath, ec)) return false;
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return false;
  LoadText(bytes);
  return true;
}

void CInfFile::LoadText(std::string_view bytes) {
  lines.clear();
  // Text mode turns CR LF into LF before the reader sees the bytes.
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only a CR directly before LF is dropped; a lone CR stays in the line.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }

  std::size_t pos = 0;
  while (pos < text.size()) {
    // A 2500-byte line becomes lines of 1023, 1023 and 454 bytes; a line of exactly 1023 bytes is
    // followed by an empty line, because its LF is found by the next read.
    const std::size_t limit = std::min(text.size(), pos + kReadPiece);
    std::size_t end = pos;
    while (end < limit && text[end] != '\n') ++end;
    // Text after the last LF still forms a line.
    lines.emplace_back(text, pos, end - pos);
    // A read ends after its LF; a full piece leaves any LF to the next read.
    pos = end < limit ? end + 1 : end;
  }
}

bool CInfFile::SameBytes(std::string_view a, std::string_view b) const {
  return caseSensitive ? a == b : SameText(a, b);
}

int CInfFile::FindSection(const std::string& name) const {
  const std::string header = "[" + name + "]";
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (SameBytes(lines[i], header)) return static_cast<int>(i);
  return -1;
}

int CInfFile::FindKey(int start, const std::string& key, std::string& value) const {
  if (start < 0) return -1;
  // The spaces are required: "KEY=value" or "KEY  = value" never match.
  const std::string prefix = key + " = ";
  for (std::size_t i = static_cast<std::size_t>(start); i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // IsHeader needs more than two characters, so "[]" does not end a section.
    if (IsHeader(line)) return -1;
    if (line.size() < prefix.size()) continue;
    if (SameBytes(std::string_view(line).substr(0, prefix.size()), prefix)) {
      value = line.substr(prefix.size());
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool CInfFile::GetValue(const std::string& section, const std::string& key,
                        std::string& value) const {
  const int header = FindSection(section);
  if (header < 0) return false;
  return FindKey(header + 1, key, value) >= 0;
}

std::vector<std::string> SplitList(const std::string& value, bool lower) {
  std::vector<std::string> items;
  // Only a wholly empty value gives nothing; ";" gives two empty items.
  if (value.empty()) return items;
  std::size_t pos = 0;
  while (true) {
    const std::size_t semi = value.find(';', pos);
    const std::size_t stop = semi == std::string::npos ? value.size() : semi;
    const std::string item = Trim(std::string_view(value).substr(pos, stop - pos));
    items.push_back(lower ? Lower(item) : item);
    if (semi == std::string::npos) break;
    pos = semi + 1;
  }
  return items;
}
