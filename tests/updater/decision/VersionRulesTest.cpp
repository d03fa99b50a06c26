// The decision's pure rules: version order, burn key, size range, list split,
// and the rows of the found-device page.
#include <gtest/gtest.h>

#include "catalogue/InfFile.h"
#include "catalogue/VersionRules.h"
#include "update/FoundDevicePage.h"

namespace {

// Verdicts are 0 for an older offer, 1 for equal and 2 for newer. Minors are padded on the right
// to three digits: "1.10" gives 100 against 900 for "1.9", so the offer is older, while "1.2" and
// "1.20" both give 200 and are equal.
TEST(VersionRules, CompareVersionPadsTheMinorToThreeDigits) {
  struct Case {
    const char* offered;
    const char* current;
    int verdict;
  } cases[] = {
      {"1.10", "1.9", 0},   // 100 against 900
      {"1.9", "1.10", 2},   {"1.2", "1.20", 1},  {"1.123", "1.12", 2}, {"2.0", "1.999", 2},
      {"1.12", "0.0", 2},   {"0.1", "0.0", 2},   {"0.0", "0.0", 1},
      {"", "1.0", 0},       {"1.0", "", 1},      {"10", "1.0", 0},   // no ".": major 0, minor 10
      {"1.99999999999999999999", "1.0", 2},                           // long digit runs do not overflow
  };
  for (const Case& c : cases) EXPECT_EQ(CompareVersion(c.offered, c.current), c.verdict) << c.offered << " vs " << c.current;
}

// Here minors are compared as plain numbers: "1.20" against "1.3" is 20 against 3, so a burn key
// is required. An equal version does not require one.
TEST(VersionRules, BurnKeyComparesPlainMinors) {
  struct Case {
    const char* until;
    const char* current;
    int required;
  } cases[] = {
      {"1.20", "1.3", 1}, {"1.20", "1.30", 0}, {"1.20", "1.20", 0}, {"2.0", "1.50", 1},
      {"1.0", "2.0", 0},  {"0.5", "0.1", 0},   {"", "1.0", 0},      {"1.0", "", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(BurnKeyRequired(c.until, c.current), c.required) << c.until << " vs " << c.current;
}

// The range is in megabytes, and a "G" suffix in either case multiplies by 1024: "8G" is 8192, at
// the upper bound, and "9G" is 9216, outside it. With caseSensitive 0 the section "k" finds "[K]".
// A section without the key allows nothing.
TEST(VersionRules, SizeRangeInMegabytesWithGigabyteSuffix) {
  CInfFile catalogue;
  catalogue.caseSensitive = 0;
  catalogue.LoadText("[K]\r\nSET_CROSS_ALLOWMEMORYRANGE = 1000 ~ 8192\r\n[NONE]\r\n");
  struct Case {
    const char* size;
    int allowed;
  } cases[] = {{"1000", 1}, {"8192", 1}, {"999", 0}, {"8193", 0}, {"8G", 1}, {"8g", 1}, {"9G", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(SizeAllowedByRange(catalogue, "k", c.size), c.allowed) << c.size;
  EXPECT_EQ(SizeAllowedByRange(catalogue, "NONE", "2000"), 0);
}

// Items are split at ';', trimmed and lowercased. Only an empty last item is dropped, so an empty
// item in the middle stays.
TEST(VersionRules, ListItemsAreTrimmedLoweredAndLoseAnEmptyLast) {
  using List = std::vector<std::string>;
  EXPECT_EQ(SplitCatalogueList("A; b ;"), (List{"a", "b"}));
  EXPECT_EQ(SplitCatalogueList("1.10;;1.30"), (List{"1.10", "", "1.30"}));
  EXPECT_EQ(SplitCatalogueList(""), List{});
  EXPECT_EQ(SplitCatalogueList(" 2048G "), List{"2048g"});
}

// Each triple is the layout expected for a language code and an operation. "KOR" matches like
// "kor", and an empty code gets {5, 10, 13}.
TEST(FoundDeviceRows, ByLanguageAndOperation) {
  struct Case {
    const char* code;
    int operation;
    FoundDeviceRows rows;
  } cases[] = {
      {"kor", 0, {6, 12, 16}}, {"KOR", 2, {5, 11, 16}}, {"jpn", 1, {5, 10, 14}}, {"jpn", 2, {5, 10, 15}},
      {"eng", 1, {5, 10, 13}}, {"eng", 2, {5, 10, 14}}, {"rus", 2, {5, 11, 16}}, {"por", 0, {5, 11, 16}},
      {"ger", 2, {5, 11, 17}}, {"fre", 1, {5, 11, 15}}, {"spn", 0, {5, 10, 13}}, {"spn", 2, {5, 11, 16}},
      {"chs", 2, {5, 10, 13}}, {"", 0, {5, 10, 13}},
  };
  for (const Case& c : cases) EXPECT_EQ(FoundDevicePageRows(c.code, c.operation), c.rows) << c.code << " " << c.operation;
}

}  // namespace
