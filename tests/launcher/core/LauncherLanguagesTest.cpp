// The launcher's string tables in every language it speaks, held to English.
#include <gtest/gtest.h>

#include "support/LanguageTables.h"

extern const EmbeddedFile kLauncherStrings[];

namespace {

TEST(LauncherLanguages, EveryLanguageMatchesEnglish) {
  langtables::ExpectTablesMatchEnglish(
      kLauncherStrings,
      {"eng", "ger", "fre", "spn", "por", "rus", "jpn", "kor", "chs", "cht", "ita", "dut"}, 247);
}

}  // namespace
