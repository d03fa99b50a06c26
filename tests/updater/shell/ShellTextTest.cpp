// Text handling of the shell: line wrapping, value fields, the percentage
// text and the string tables.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/InfoField.h"
#include "shell/PercentBar.h"
#include "shell/StringTable.h"
#include "shell/WrapText.h"

namespace {

// ---------------------------------------------------------------- WrapLines

// True when the bytes are complete UTF-8 sequences only.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = lead < 0x80 ? 1
                          : (lead >> 5) == 0x6 ? 2
                          : (lead >> 4) == 0xE ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

struct WrapCase {
  const char* name;
  std::string text;
  int width;
  int lineHeight;
  std::vector<std::string> lines;
};

// Each case wraps to its lines, each whole UTF-8 and within the width.
void ExpectWrapped(const std::vector<WrapCase>& cases, int (*measure)(std::string_view)) {
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = WrapLines(c.text, c.width, c.lineHeight, measure);
    EXPECT_EQ(lines, c.lines);
    for (const std::string& line : lines) {
      EXPECT_TRUE(IsValidUtf8(line)) << line;
      EXPECT_LE(measure(line), c.width - c.lineHeight) << line;
    }
  }
}

// Ten pixels per byte: a line holds the bytes whose width stays within width - lineHeight.
int TenPerByte(std::string_view s) { return static_cast<int>(s.size()) * 10; }

TEST(WrapLines, BreaksByTheMeasuredWidth) {
  const std::vector<WrapCase> cases = {
      {"short text stays one line", "short", 100, 10, {"short"}},
      {"exactly the limit fits", "abcdefghi", 100, 10, {"abcdefghi"}},
      {"line feed splits", "ab\ncd", 100, 10, {"ab", "cd"}},
      {"empty lines kept, a final line feed adds none", "ab\n\ncd\n", 100, 10, {"ab", "", "cd"}},
      {"a broken line then a line feed", "abcdefghijkl\nmn", 100, 10, {"abcdefghi", "jkl", "mn"}},
      {"tab is eight spaces", "a\tb", 200, 10, {"a        b"}},
      {"spaces trimmed at both ends", "  ab  ", 100, 10, {"ab"}},
      {"breaks back at the last space", "aa bbbb ccccc dd", 100, 10, {"aa bbbb", "ccccc dd"}},
      {"long word split hard", "abcdefghijklmnopqrstuvwxyz", 100, 10,
       {"abcdefghi", "jklmnopqr", "stuvwxyz"}},
      {"no move back after a digit", "ab 1234567890", 100, 10, {"ab 123456", "7890"}},
      {"no move back after punctuation", "ab c!!!!!!!!!", 100, 10, {"ab c!!!!!", "!!!!"}},
      // Ten bytes per line: a byte-wise break would cut the fourth character.
      {"three-byte characters stay whole", "日本語のテキストです", 110, 10, {"日本語", "のテキ", "ストで", "す"}},
      {"trailing space of a wide line trimmed", "日本語 のテキ", 110, 10, {"日本語", "のテキ"}},
  };
  ExpectWrapped(cases, TenPerByte);
}

// Digits never move a break back: every line but the last is exactly as long as
// fits, for line lengths on both sides of each step of the search.
TEST(WrapLines, LongLinesBreakExactlyWhereTheyOverflow) {
  std::string digits;
  for (int i = 0; i < 600; ++i) digits += static_cast<char>('0' + i % 10);
  for (int perLine = 1; perLine <= 300; ++perLine) {
    SCOPED_TRACE(perLine);
    const auto lines = WrapLines(digits, perLine * 10 + 10, 10, TenPerByte);
    ASSERT_EQ(lines.size(), (digits.size() + perLine - 1) / perLine);
    for (std::size_t n = 0; n < lines.size(); ++n)
      ASSERT_EQ(lines[n], digits.substr(n * perLine, perLine));
  }
}

// Ten pixels per character, whatever its bytes, as a proportional font roughly is.
int TenPerCharacter(std::string_view s) {
  int characters = 0;
  for (char c : s) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters * 10;
}

// A line holds (width - 10) / 10 characters; the space a line starts with counts
// until the line is trimmed.
TEST(WrapLines, BreaksBetweenWordsInEveryScript) {
  const std::vector<WrapCase> cases = {
      {"Cyrillic word moves whole", "Прошивка установлена успешно", 160, 10, {"Прошивка", "установлена", "успешно"}},
      {"after an accented letter", "déjà été fait", 70, 10, {"déjà", "été", "fait"}},
      {"Korean breaks at spaces", "장치를 컴퓨터에 연결하십시오", 70, 10, {"장치를", "컴퓨터에", "연결하십시오"}},
      {"word longer than the line split hard", "в Переустановите", 70, 10, {"в", "Переу", "станов", "ите"}},
      {"Chinese between any two characters", "请断开设备后重新连接", 70, 10, {"请断开设备后", "重新连接"}},
      // The width alone would start the second line with the full stop.
      {"full stop takes the character before along", "固件已成功更新。请断开设备。", 80, 10,
       {"固件已成功更", "新。请断开设", "备。"}},
      {"small kana never starts a line", "ファームウェアを更新します", 60, 10, {"ファーム", "ウェアを更", "新します"}},
      {"opening bracket never ends a line", "请点击「更新」按钮", 50, 10, {"请点击", "「更新」", "按钮"}},
      {"Latin word among Japanese moves whole", "デバイスをCorvanに接続", 90, 10,
       {"デバイスを", "Corvanに接", "続"}},
  };
  ExpectWrapped(cases, TenPerCharacter);
}

// ---------------------------------------------------------------- value fields

TEST(InfoField, RewritesTheVersionNumber) {
  EXPECT_EQ(RewriteFieldValue("v01.23"), " v1.23");
  EXPECT_EQ(RewriteFieldValue("2.6"), " v2.6");
  EXPECT_EQ(RewriteFieldValue("K50"), "K50") << "no dot: unchanged";
}

TEST(InfoField, SplitsLabelFromValue) {
  const FieldParts current = SplitFieldText("Current Firmware : v01.23");
  EXPECT_EQ(current.label, "Current Firmware : ");
  EXPECT_EQ(current.value, "v01.23");

  const FieldParts device = SplitFieldText(LoadString(141) + "K50");
  EXPECT_EQ(device.label, LoadString(141));
  EXPECT_EQ(device.value, "K50");

  const FieldParts bare = SplitFieldText("v1.00 MTP");
  EXPECT_EQ(bare.label, "");
  EXPECT_EQ(bare.value, "v1.00 MTP");
}

TEST(PercentBar, FormatsWithLeadingBlankBelowTen) {
  EXPECT_EQ(CPercentBar::FormatPercent(7), " 7 %");
  EXPECT_EQ(CPercentBar::FormatPercent(42), "42 %");
  EXPECT_EQ(CPercentBar::FormatPercent(100), "100 %");
}

// ---------------------------------------------------------------- string tables

TEST(StringTable, ParsesEscapesCommentsAndCrLf) {
  const CStringTable table = CStringTable::Parse(
      "# a comment line\r\n"
      "101\tone\\ntwo\r\n"
      "102\ta\\tb\n"
      "103\tback\\\\slash \\\"quoted\\\"\n"
      "104\tcarriage\\r\n"
      "\n"
      "247\tkor");
  EXPECT_EQ(table.Load(101), "one\ntwo") << "escaped line feed; the CR of the line end is dropped";
  EXPECT_EQ(table.Load(102), "a\tb");
  EXPECT_EQ(table.Load(103), "back\\slash \"quoted\"");
  EXPECT_EQ(table.Load(104), "carriage\r");
  EXPECT_EQ(table.Load(105), "");
  EXPECT_EQ(table.LanguageCode(), "kor");
}

TEST(StringTable, LanguageFileByLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "ger"}, {"zh_TW", "cht"}, {"zh_CN", "chs"}, {"ja_JP", "jpn"}, {"C", "eng"}, {"", "eng"},
      {"de_AT", "ger"}, {"de_CH.UTF-8", "ger"}, {"de", "ger"},
      {"fr_FR.UTF-8", "fre"}, {"fr_CA", "fre"}, {"es_ES.UTF-8", "spn"}, {"es_MX", "spn"},
      {"pt_BR.UTF-8", "por"}, {"pt_PT.UTF-8", "por"}, {"ru_RU.UTF-8", "rus"}, {"ru_UA", "rus"},
      {"ja_JP.eucJP", "jpn"}, {"ko_KR.UTF-8", "kor"},
      {"zh_CN.GB18030", "chs"}, {"zh_SG.UTF-8", "chs"}, {"zh", "chs"},
      {"zh_TW.UTF-8", "cht"}, {"zh_HK.UTF-8", "cht"}, {"zh_MO", "cht"}, {"zh_TW.UTF-8@radical", "cht"},
      {"it_IT.UTF-8", "ita"}, {"it_CH", "ita"}, {"nl_NL.UTF-8", "dut"}, {"nl_BE.UTF-8", "dut"},
      {"en_US.UTF-8", "eng"}, {"en_GB", "eng"}, {"POSIX", "eng"}, {"C.UTF-8", "eng"},
      {"kok_IN", "eng"},   // Konkani: its name begins like Korean's
  };
  for (const auto& [locale, file] : cases) EXPECT_EQ(LanguageFileForLocale(locale), file) << locale;
}

TEST(StringTable, EmbeddedEnglishTable) {
  EXPECT_EQ(LoadString(247), "eng");
  EXPECT_EQ(LoadString(154), "Do you really want to cancel the update?");
  EXPECT_EQ(LoadString(155), "Cancel the Update");
  EXPECT_EQ(LoadString(139), "Warning");
}

}  // namespace
