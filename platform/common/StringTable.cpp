/*
 * Loads numbered texts from tab-separated lines and picks which embedded language file to use from
 * the POSIX locale variables. It also maps that file name to Qt's translation name. ForEnvironment
 * chains these: EnvironmentLocale, then LanguageFileForLocale, then the embedded file, falling
 * back to eng.txt.
 */
#include "platform/StringTable.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kLanguageCodeId = 247;

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the text is kept as itself.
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
  const char* language;
  const char* file;
  const char* qt;   // Qt's translation of its own texts
};
// By the language part alone: a prefix would take "kok_IN" (Konkani) for Korean.
// Qt has no European Portuguese: its Brazilian one names the buttons alike.
constexpr LocaleMap kLocales[] = {
    {"de", "ger", "de"}, {"en", "eng", "en"}, {"es", "spn", "es"}, {"fr", "fre", "fr"},
    {"it", "ita", "it"}, {"ja", "jpn", "ja"}, {"ko", "kor", "ko"}, {"nl", "dut", "nl"},
    {"pt", "por", "pt_BR"}, {"ru", "rus", "ru"}, {"zh", "chs", "zh_CN"},
};
// Traditional Chinese by territory; any other Chinese locale takes the simplified table.
constexpr const char* kTraditionalChinese[] = {"TW", "HK", "MO"};

}  // namespace

CStringTable CStringTable::Parse(std::string_view text) {
  CStringTable table;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto tab = line.find('\t');
    // Blank lines, lines starting with '#' and lines with no tab are skipped.
    if (line.empty() || line.front() == '#' || tab == std::string_view::npos) continue;
    // atoi gives 0 for a non-numeric id, and only positive ids are stored. A repeated id keeps the
    // later text. The line "12\tSave\nAll" stores id 12 as "Save", a newline, then "All".
    int id = std::atoi(std::string(line.substr(0, tab)).c_str());
    if (id > 0) table.texts_[id] = Unescape(line.substr(tab + 1));
  }
  return table;
}

CStringTable CStringTable::ForEnvironment(const EmbeddedFile* files) {
  const std::string file = LanguageFileForLocale(EnvironmentLocale());
  auto text = FindEmbedded(files, file + ".txt");
  // When the locale's file is not found or is empty, the English table is used and file_ is left
  // unset.
  if (text.empty()) return Parse(FindEmbedded(files, "eng.txt"));
  CStringTable table = Parse(text);
  table.file_ = file;
  return table;
}

std::string CStringTable::Load(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

std::string CStringTable::LanguageCode() const { return Load(kLanguageCodeId); }

// A locale name is language[_territory][.codeset][@modifier].
std::string LanguageFileForLocale(const std::string& locale) {
  // For "pt_BR.UTF-8@euro" this gives language "pt" and territory "BR", so "por". A locale with
  // none of "_.@" is all language, since npos is clamped to the size.
  const auto languageEnd = std::min(locale.find_first_of("_.@"), locale.size());
  const std::string_view language = std::string_view(locale).substr(0, languageEnd);
  std::string_view territory;
  if (languageEnd < locale.size() && locale[languageEnd] == '_') {
    const auto end = std::min(locale.find_first_of(".@", languageEnd), locale.size());
    territory = std::string_view(locale).substr(languageEnd + 1, end - languageEnd - 1);
  }
  // "zh_TW", "zh_HK" and "zh_MO" give "cht". "zh_CN" or a plain "zh" falls through to the table
  // and gives "chs".
  if (language == "zh")
    for (const char* t : kTraditionalChinese)
      if (territory == t) return "cht";
  for (const auto& m : kLocales)
    if (language == m.language) return m.file;
  // Unlisted languages and an empty locale take English.
  return "eng";
}

std::string QtTranslationOfFile(const std::string& file) {
  for (const auto& m : kLocales)
    if (file == m.file && file != "eng") return m.qt;
  return file == "cht" ? "zh_TW" : "";
}

std::string EnvironmentLocale() {
  // This follows POSIX precedence, where LC_ALL overrides LC_MESSAGES and that overrides LANG. An
  // empty variable is passed over.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return {};
}
