#pragma once
#include <map>
#include <string>
#include <string_view>

#include "platform/EmbeddedFiles.h"

// A string table: texts by id, as a program's resources hold them.
class CStringTable {
 public:
  // "id<TAB>text" lines with C escapes; "#" lines are comments.
  static CStringTable Parse(std::string_view text);
  // The "<lang>.txt" of `files` for the environment's locale, "eng.txt" when it has none.
  static CStringTable ForEnvironment(const EmbeddedFile* files);
  std::string Load(int id) const;            // empty when missing
  std::string LanguageCode() const;          // string 247
  bool Empty() const { return texts_.empty(); }

 private:
  std::map<int, std::string> texts_;
};

// The table file for a locale name ("de_DE.UTF-8" -> "ger"); "eng" when unknown.
std::string LanguageFileForLocale(const std::string& locale);
// The locale of the environment: LC_ALL, LC_MESSAGES, LANG in that order.
std::string EnvironmentLocale();
