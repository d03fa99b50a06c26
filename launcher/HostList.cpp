/*
 * Reads the dock host list and builds update-server paths. Pieces cuts the text into lines as a
 * 1024-byte fgets buffer would. FindDockHost walks those pieces to the dock section and then to
 * the language key. SplitHostValue separates the host from its path prefix, and ServerPath joins
 * the path parts with doubled slashes collapsed.
 */
#include "HostList.h"

#include <vector>

namespace {

constexpr std::size_t kLinePiece = 1023;
constexpr std::string_view kDockSection = "[CORVAN_DOCK_3]";

// Lines as a 1024-byte fgets buffer hands them out, without their line ends.
std::vector<std::string_view> Pieces(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::size_t length = stop - start;
    // A line longer than 1023 bytes is handed out in 1023-byte pieces, and the rest continues as
    // the next piece, so text inside a long line can match as a key.
    if (length > kLinePiece) {
      lines.push_back(text.substr(start, kLinePiece));
      start += kLinePiece;
      continue;
    }
    std::string_view line = text.substr(start, length);
    // Only one trailing CR is dropped, which handles CRLF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = stop + 1;
  }
  return lines;
}

// At least one character must sit between the brackets, so "[]" is not a header.
bool IsHeader(std::string_view line) { return line.size() > 2 && line.front() == '[' && line.back() == ']'; }

}  // namespace

std::optional<std::string> FindDockHost(std::string_view text, const std::string& language) {
  bool inSection = false;
  const std::string prefix = language + " = ";
  for (std::string_view line : Pieces(text)) {
    if (!inSection) {
      // The section line must match exactly, with no spaces around it.
      inSection = line == kDockSection;
      continue;
    }
    // The next header ends the section, so the key is never taken from a later section.
    if (IsHeader(line)) return std::nullopt;
    if (line.substr(0, prefix.size()) == prefix) return std::string(line.substr(prefix.size()));
  }
  return std::nullopt;
}

UpdateHost SplitHostValue(const std::string& value) {
  const auto slash = value.find('/');
  if (slash == std::string::npos) return {value, ""};
  // The prefix keeps its leading "/": "h/a/b//" gives host "h" and prefix "/a/b".
  std::string prefix = value.substr(slash);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return {value.substr(0, slash), prefix};
}

std::string ServerPath(const std::string& prefix, const std::string& osTag, const std::string& language,
                       const std::string& subFolder, const std::string& name) {
  std::string path = prefix + "//update/firmwareupdater/" + osTag + "/" + language + "/";
  if (!subFolder.empty()) path += subFolder + "/";
  path += name;
  std::string once;
  for (std::size_t i = 0; i < path.size(); ++i) {
    once += path[i];
    // One pass skips only the second slash of each pair, so "a///b" becomes "a//b". An empty
    // prefix still yields "/update/...".
    if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/') ++i;
  }
  return once;
}
