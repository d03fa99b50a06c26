#pragma once
#include <string>
#include <string_view>
#include <vector>

// The catalogue's INF text: lines read the way the Windows C runtime's text
// mode and a 1024-byte fgets buffer read them, and lookups of "KEY = value"
// entries under "[SECTION]" headers. Pure: bytes in, strings out.
class CInfFile {
 public:
  CInfFile() = default;

  // False when the file is missing, a folder or unreadable; lines are emptied first.
  bool Load(const std::string& hostPath);
  void LoadText(std::string_view bytes);

  // Index of the first line "[name]", or -1.
  int FindSection(const std::string& name) const;
  // From line start up to the next header: the first line beginning with
  // key + " = "; its index and the rest of the line, or -1 with value untouched.
  int FindKey(int start, const std::string& key, std::string& value) const;
  // value is untouched unless both the section and the key are found.
  bool GetValue(const std::string& section, const std::string& key, std::string& value) const;

  std::vector<std::string> lines;
  int caseSensitive = 1;

 private:
  bool SameBytes(std::string_view a, std::string_view b) const;
};

// "a; b ;;c" -> "a", "b", "", "c"; an empty value gives no items.
std::vector<std::string> SplitList(const std::string& value, bool lower);
