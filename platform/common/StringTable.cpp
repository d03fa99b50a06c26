#include "platform/StringTable.h"

#include <cstdlib>

namespace {

constexpr int kLanguageCodeId = 247;

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (char c = s[++i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += c; break;   // \\ and \" and anything else: the character itself
    }
  }
  return out;
}

struct LocaleMap {
  const char* prefix;
  const char* file;
};
// Longest prefixes first: traditional Chinese before the simplified default.
constexpr LocaleMap kLocales[] = {
    {"zh_TW", "cht"}, {"zh_HK", "cht"}, {"zh_MO", "cht"}, {"zh", "chs"}, {"de", "ger"},
    {"en", "eng"},    {"fr", "fre"},    {"ja", "jpn"},    {"ko", "kor"}, {"ru", "rus"},
    {"pt", "por"},    {"es", "spn"},
};

}  // namespace

CStringTable CStringTable::Parse(std::string_view text) {
  CStringTable table;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto tab = line.find('\t');
    if (line.empty() || line.front() == '#' || tab == std::string_view::npos) continue;
    int id = std::atoi(std::string(line.substr(0, tab)).c_str());
    if (id > 0) table.texts_[id] = Unescape(line.substr(tab + 1));
  }
  return table;
}

CStringTable CStringTable::ForEnvironment(const EmbeddedFile* files) {
  auto text = FindEmbedded(files, LanguageFileForLocale(EnvironmentLocale()) + ".txt");
  if (text.empty()) text = FindEmbedded(files, "eng.txt");
  return Parse(text);
}

std::string CStringTable::Load(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

std::string CStringTable::LanguageCode() const { return Load(kLanguageCodeId); }

std::string LanguageFileForLocale(const std::string& locale) {
  for (const auto& m : kLocales)
    if (locale.rfind(m.prefix, 0) == 0) return m.file;
  return "eng";
}

std::string EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return {};
}
