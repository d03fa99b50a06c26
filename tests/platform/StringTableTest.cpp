// A program's table chosen from the environment: LC_ALL, LC_MESSAGES, LANG in
// that order, and English for a language the program has no table for.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/StringTable.h"

namespace {

constexpr char kEng[] = "247\teng\n101\tHello\n";
constexpr char kGer[] = "247\tger\n101\tHallo\n";
constexpr char kChs[] = "247\tchs\n101\t\xE4\xBD\xA0\xE5\xA5\xBD\n";

const unsigned char* Bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

// A program with English, German and simplified Chinese only (as the updater has no Italian).
const EmbeddedFile kFiles[] = {
    {"eng.txt", Bytes(kEng), sizeof kEng - 1},
    {"ger.txt", Bytes(kGer), sizeof kGer - 1},
    {"chs.txt", Bytes(kChs), sizeof kChs - 1},
    {nullptr, nullptr, 0},
};

// Sets or unsets the three locale variables for the life of the object.
class LocaleEnv {
 public:
  LocaleEnv(const char* lcAll, const char* lcMessages, const char* lang) {
    Set(0, "LC_ALL", lcAll);
    Set(1, "LC_MESSAGES", lcMessages);
    Set(2, "LANG", lang);
  }
  ~LocaleEnv() {
    for (int i = 0; i < 3; ++i) old_[i] ? setenv(names_[i], old_[i]->c_str(), 1) : unsetenv(names_[i]);
  }
  LocaleEnv(const LocaleEnv&) = delete;
  LocaleEnv& operator=(const LocaleEnv&) = delete;

 private:
  void Set(int i, const char* name, const char* value) {
    names_[i] = name;
    if (const char* v = std::getenv(name)) old_[i] = v;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  const char* names_[3] = {};
  std::optional<std::string> old_[3];
};

TEST(StringTableForEnvironment, ChoosesByLocaleVariablesWithEnglishFallback) {
  struct Case {
    const char* name;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* code;
  };
  const Case cases[] = {
      {"LC_ALL first", "de_DE.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", "ger"},
      {"empty LC_ALL is skipped", "", "de_AT.UTF-8", "zh_CN.UTF-8", "ger"},
      {"LC_MESSAGES before LANG", nullptr, "zh_SG.UTF-8", "de_DE.UTF-8", "chs"},
      {"LANG last", nullptr, nullptr, "de_CH.UTF-8", "ger"},
      {"nothing set", nullptr, nullptr, nullptr, "eng"},
      {"C locale", "C", nullptr, "de_DE.UTF-8", "eng"},
      {"a language without a table", nullptr, nullptr, "it_IT.UTF-8", "eng"},
      {"Dutch without a table", nullptr, nullptr, "nl_BE.UTF-8", "eng"},
      {"traditional Chinese without a table", nullptr, nullptr, "zh_TW.UTF-8", "eng"},
      // The first set variable decides; a missing table is not a reason to look further.
      {"missing table under LC_ALL", "it_IT.UTF-8", nullptr, "de_DE.UTF-8", "eng"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LocaleEnv env(c.lcAll, c.lcMessages, c.lang);
    const CStringTable table = CStringTable::ForEnvironment(kFiles);
    EXPECT_EQ(table.LanguageCode(), c.code);
    EXPECT_FALSE(table.Load(101).empty());
  }
}

}  // namespace
