#pragma once
// Holds a program's embedded string tables to its English one: the same ids,
// the same conversions and "${...}" placeholders in the same order (a formatter
// fills them by position), no empty text where English has one, the language
// code in its id, and exactly the expected set of languages.
#include <regex.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/EmbeddedFiles.h"
#include "platform/StringTable.h"

namespace langtables {

struct TableLines {
  std::vector<int> ids;            // in file order, repeats included
  std::vector<std::string> bad;    // lines that are neither comment, blank nor "id<TAB>text"
};

// The ids as the file spells them: the parser keeps only the last of a repeated
// id and skips a line without a tab, so both would pass unseen through it.
inline TableLines ReadLines(std::string_view text) {
  TableLines out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const auto tab = line.find('\t');
    const std::string_view id = line.substr(0, tab);
    if (tab == std::string_view::npos || id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos)
      out.bad.emplace_back(line);
    else
      out.ids.push_back(std::stoi(std::string(id)));
  }
  return out;
}

inline bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// POSIX extended expressions: std::regex trips the compiler's warnings here.
inline std::vector<std::string> AllMatches(const std::string& text, const char* pattern) {
  regex_t re;
  if (regcomp(&re, pattern, REG_EXTENDED) != 0) return {"<bad pattern>"};
  std::vector<std::string> out;
  regmatch_t match;
  for (const char* at = text.c_str(); regexec(&re, at, 1, &match, 0) == 0 && match.rm_eo > 0; at += match.rm_eo)
    out.emplace_back(at + match.rm_so, at + match.rm_eo);
  regfree(&re);
  return out;
}

// printf conversions with flags, width, precision and length ("%s", "%ld", "% d",
// "%%"), and Qt's numbered ones ("%1").
inline std::vector<std::string> Conversions(const std::string& text) {
  return AllMatches(text, "%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(hh|h|ll|l|L|z|j|t)?[diouxXeEfgGcsp]|[1-9][0-9]?)");
}

inline std::vector<std::string> Placeholders(const std::string& text) { return AllMatches(text, "\\$\\{[^}]*\\}"); }

inline std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : " ") + s;
  return "[" + out + "]";
}

// `codeId`: the id that holds each table's own language code ("ger" in "ger.txt").
inline void ExpectTablesMatchEnglish(const EmbeddedFile* files, const std::set<std::string>& languages, int codeId) {
  std::set<std::string> found;
  for (const EmbeddedFile* f = files; f && f->name; ++f) found.insert(f->name);
  std::set<std::string> expected;
  for (const auto& code : languages) expected.insert(code + ".txt");
  EXPECT_EQ(found, expected) << "the embedded tables are not the program's languages";

  const std::string_view englishText = FindEmbedded(files, "eng.txt");
  ASSERT_FALSE(englishText.empty()) << "no English table";
  const CStringTable english = CStringTable::Parse(englishText);
  const std::vector<int> englishIds = ReadLines(englishText).ids;
  const std::set<int> englishSet(englishIds.begin(), englishIds.end());

  for (const std::string& code : languages) {
    const std::string file = code + ".txt";
    const std::string_view text = FindEmbedded(files, file);
    if (text.empty()) continue;   // already reported by the set comparison
    EXPECT_TRUE(IsValidUtf8(text)) << file << ": not UTF-8";

    const TableLines lines = ReadLines(text);
    for (const std::string& line : lines.bad) ADD_FAILURE() << file << ": not an \"id<TAB>text\" line: " << line;
    std::map<int, int> count;
    for (int id : lines.ids) ++count[id];
    for (const auto& [id, n] : count) {
      if (n > 1) ADD_FAILURE() << file << " id " << id << ": appears " << n << " times";
      if (!englishSet.count(id)) ADD_FAILURE() << file << " id " << id << ": English has no such id";
    }

    const CStringTable table = CStringTable::Parse(text);
    for (int id : englishSet) {
      if (!count.count(id)) {
        ADD_FAILURE() << file << " id " << id << ": missing";
        continue;
      }
      const std::string want = english.Load(id), got = table.Load(id);
      if (!want.empty() && got.empty()) ADD_FAILURE() << file << " id " << id << ": empty";
      EXPECT_EQ(Conversions(got), Conversions(want))
          << file << " id " << id << ": conversions " << Join(Conversions(got)) << ", English has "
          << Join(Conversions(want));
      EXPECT_EQ(Placeholders(got), Placeholders(want))
          << file << " id " << id << ": placeholders " << Join(Placeholders(got)) << ", English has "
          << Join(Placeholders(want));
    }
    EXPECT_EQ(table.Load(codeId), code) << file << " id " << codeId << ": not the table's own language code";
  }
}

}  // namespace langtables
