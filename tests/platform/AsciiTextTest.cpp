// The shared ASCII text helpers: only ASCII letters fold, in any locale.
#include <string>

#include <gtest/gtest.h>

#include "platform/AsciiText.h"

namespace {

TEST(AsciiText, CaseChangesTouchOnlyAsciiLetters) {
  struct Case {
    std::string text, lower, upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"MiXeD 42_x", "mixed 42_x", "MIXED 42_X"},
      {"@[`{", "@[`{", "@[`{"},   // the neighbours of the letter ranges
      {"\xC4\xE4 \xC3\x84", "\xC4\xE4 \xC3\x84", "\xC4\xE4 \xC3\x84"},   // Latin-1 and UTF-8 bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lower(c.text), c.lower) << c.text;
    EXPECT_EQ(Upper(c.text), c.upper) << c.text;
  }
}

TEST(AsciiText, TrimDropsOnlyTheBlanksAtTheEnds) {
  struct Case {
    std::string text, blanks, trimmed;
  };
  const Case cases[] = {
      {"", " \t", ""},
      {" \t \t", " \t", ""},
      {" \t a \t b\t ", " \t", "a \t b"},
      {"\r\nline\r\n", " \t", "\r\nline\r\n"},   // line ends are the caller's
      {"\xA0x\xA0", " \t", "\xA0x\xA0"},         // a Latin-1 no-break space is not ASCII
      {"\t x \t", " ", "\t x \t"},
      {"  x  ", " ", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.text, c.blanks), c.trimmed) << '"' << c.text << '"';
  EXPECT_EQ(Trim(" \tx\t "), "x") << "spaces and tabs without a set";
}

TEST(AsciiText, SameTextFoldsAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"", "", true},
      {"{6bc5Ca2D}", "{6BC5ca2d}", true},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"[", "{", false},   // 0x5B and 0x7B differ by the case bit yet are no letters
      {"@", "`", false},
      {"\xC4", "\xE4", false},   // Latin-1 Ä and ä stay apart
      {"\xC3\x84", "\xC3\x84", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameText(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(AsciiText, StartsWithNoCase) {
  EXPECT_TRUE(StartsWithNoCase("HTTP://host", "http://"));
  EXPECT_TRUE(StartsWithNoCase("mailto:", "MAILTO:"));
  EXPECT_TRUE(StartsWithNoCase("anything", ""));
  EXPECT_FALSE(StartsWithNoCase("http:", "http://")) << "shorter than the prefix";
  EXPECT_FALSE(StartsWithNoCase("xhttp://", "http://"));
}

}  // namespace
