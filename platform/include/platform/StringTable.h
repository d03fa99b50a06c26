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
  // The table file's language ("ger"), "eng" when the locale's has no table.
  const std::string& File() const { return file_; }
  bool Empty() const { return texts_.empty(); }

 private:
  std::map<int, std::string> texts_;
  std::string file_ = "eng";
};

// The table file for a locale name ("de_DE.UTF-8" -> "ger"); "eng" when unknown.
std::string LanguageFileForLocale(const std::string& locale);
// The name of Qt's own translation for a table file's language ("ger" -> "de"),
// for the texts of Qt's standard buttons; empty for English.
std::string QtTranslationOfFile(const std::string& file);
// The locale of the environment: LC_ALL, LC_MESSAGES, LANG in that order.
std::string EnvironmentLocale();
