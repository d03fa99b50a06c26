// The updater's string tables in every language it speaks, held to English.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/StringTable.h"
#include "support/LanguageTables.h"

extern const EmbeddedFile kUpdaterStrings[];

namespace {

TEST(LanguageTables, EveryUpdaterLanguageMatchesEnglish) {
  langtables::ExpectTablesMatchEnglish(
      kUpdaterStrings, {"eng", "ger", "fre", "spn", "por", "rus", "jpn", "kor", "chs", "cht"}, 247);
}

// The extraction the table check relies on: a checker that finds nothing passes everything.
TEST(LanguageTables, ConversionsAndPlaceholdersInOrder) {
  struct Case {
    std::string text;
    std::vector<std::string> conversions, placeholders;
  };
  const Case cases[] = {
      {"%s is running.\n%ld of %u, %-5.2f", {"%s", "%ld", "%u", "%-5.2f"}, {}},
      {"%2d %% and %1 then %2", {"%2d", "%%", "%1", "%2"}, {}},
      {"50% done", {"% d"}, {}},   // a stray percent that printf would read as a conversion
      {"${main} version %s, ${updater}", {"%s"}, {"${main}", "${updater}"}},
      {"no conversions here", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(langtables::Conversions(c.text), c.conversions) << c.text;
    EXPECT_EQ(langtables::Placeholders(c.text), c.placeholders) << c.text;
  }
}

}  // namespace
