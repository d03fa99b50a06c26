// The INF reader: how bytes become lines, and how sections and entries are found.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/InfFile.h"

namespace {

// Filler of a given length, used to land exactly on or next to the 1023-byte piece limit.
std::string Fill(std::size_t n, char c = 'x') { return std::string(n, c); }

// ---------------------------------------------------------------- lines

struct LinesCase {
  const char* name;
  std::string bytes;
  // The lines LoadText is expected to store, with line terminators removed.
  std::vector<std::string> lines;
};

// Lets gtest print the case name instead of a byte dump when a parameter fails.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class InfFileLines : public testing::TestWithParam<LinesCase> {};

// Compares the whole lines vector, so piece boundaries and dropped terminators are both checked.
TEST_P(InfFileLines, SplitsLikeTextModeFgets) {
  CInfFile inf;
  inf.LoadText(GetParam().bytes);
  EXPECT_EQ(inf.lines, GetParam().lines);
}

// Only LF ends a line, and CR LF is read as LF. A lone CR, or a CR before a CR LF, stays in the
// line. A line longer than 1023 bytes is stored in pieces; for example, 1500 bytes give 1023 and
// 477.
INSTANTIATE_TEST_SUITE_P(
    Table, InfFileLines,
    testing::Values(
        LinesCase{"Empty", "", {}},
        LinesCase{"Lf", "a\nb\n", {"a", "b"}},
        LinesCase{"CrLfAsLf", "a\r\nb\r\n", {"a", "b"}},
        LinesCase{"LoneCrStays", "a\rb\n", {"a\rb"}},
        LinesCase{"CrAtEndStays", "a\r", {"a\r"}},
        LinesCase{"CrCrLfKeepsOneCr", "a\r\r\nb", {"a\r", "b"}},
        LinesCase{"LastLineWithoutEnd", "a\nb", {"a", "b"}},
        LinesCase{"EmptyLines", "\n\n", {"", ""}},
        LinesCase{"NulBytesKept", std::string("a\0b\n\0", 5),
                  {std::string("a\0b", 3), std::string(1, '\0')}},
        LinesCase{"LongLineInPieces", Fill(1500) + "\n", {Fill(1023), Fill(477)}},
        // The LF is left for the next read, which returns it alone.
        LinesCase{"Exactly1023ThenLf", Fill(1023) + "\nb", {Fill(1023), "", "b"}},
        // CR LF is folded before the 1023-byte count, so this matches the case above.
        LinesCase{"Exactly1023ThenCrLf", Fill(1023) + "\r\nb", {Fill(1023), "", "b"}},
        LinesCase{"Exactly1022ThenLf", Fill(1022) + "\nb", {Fill(1022), "b"}},
        LinesCase{"TwoFullPieces", Fill(2046), {Fill(1023), Fill(1023)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfFileLines, MegabyteOfBinaryStaysInBoundedPieces) {
  std::string bytes;
  // The values run from 1 to 251, so the bytes include LF and CR but never a zero byte.
  for (std::size_t i = 0; i < (1u << 20); ++i) bytes.push_back(static_cast<char>((i * 131) % 251 + 1));
  bytes += Fill(1u << 20);  // one megabyte-long line
  CInfFile inf;
  inf.LoadText(bytes);
  std::size_t total = 0;
  for (const auto& line : inf.lines) {
    // Every stored piece must fit in 1023 bytes and contain no LF.
    EXPECT_LE(line.size(), 1023u);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    total += line.size();
  }
  std::size_t lfs = 0;
  for (char c : bytes) lfs += c == '\n';
  std::size_t crlfs = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) crlfs += bytes[i] == '\r' && bytes[i + 1] == '\n';
  // Each LF is dropped as a terminator, and each CR LF pair loses its CR as well. The stored total
  // is therefore the input size minus LFs minus CR LF pairs.
  EXPECT_EQ(total, bytes.size() - lfs - crlfs);
}

// ---------------------------------------------------------------- lookups

struct LookupCase {
  const char* name;
  std::string text;
  // 0 folds ASCII letters in section names and keys; 1 compares bytes exactly.
  int caseSensitive;
  std::string section;
  std::string key;
  bool found;
  std::string value;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class InfFileLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(InfFileLookup, GetValue) {
  const LookupCase& c = GetParam();
  CInfFile inf;
  inf.caseSensitive = c.caseSensitive;
  inf.LoadText(c.text);
  // The sentinel shows that a failed lookup leaves the output string unchanged.
  std::string value = "untouched";
  EXPECT_EQ(inf.GetValue(c.section, c.key, value), c.found);
  EXPECT_EQ(value, c.found ? c.value : "untouched");
}

// An entry matches only as "KEY = value", with exactly one blank on each side of '='. Everything
// after that prefix, including further blanks or a CR, is the value. The first header and the
// first matching entry win, and the search stops at the next header.
INSTANTIATE_TEST_SUITE_P(
    Table, InfFileLookup,
    testing::Values(
        LookupCase{"OneBlankEachSide", "[S]\nKEY = v\n", 1, "S", "KEY", true, "v"},
        LookupCase{"NoBlanks", "[S]\nKEY=v\n", 1, "S", "KEY", false, ""},
        LookupCase{"TwoBlanksBefore", "[S]\nKEY  = v\n", 1, "S", "KEY", false, ""},
        LookupCase{"SecondBlankAfterIsValue", "[S]\nKEY =  v\n", 1, "S", "KEY", true, " v"},
        LookupCase{"EmptyValue", "[S]\nKEY = \n", 1, "S", "KEY", true, ""},
        LookupCase{"NoBlankAfterEquals", "[S]\nKEY =\n", 1, "S", "KEY", false, ""},
        LookupCase{"LongerKeyIsOther", "[S]\nKEYS = v\n", 1, "S", "KEY", false, ""},
        LookupCase{"FirstEntryWins", "[S]\nK = 1\nK = 2\n", 1, "S", "K", true, "1"},
        LookupCase{"FirstHeaderWins", "[S]\nA = 1\n[S]\nK = 2\n", 1, "S", "K", false, ""},
        LookupCase{"NextSectionNotSearched", "[S]\nA = 1\n[T]\nK = 2\n", 1, "S", "K", false, ""},
        LookupCase{"KeyInLaterSection", "[S]\nA = 1\n[T]\nK = 2\n", 1, "T", "K", true, "2"},
        LookupCase{"LowerCaseFolded", "[s]\nkey = v\n", 0, "S", "KEY", true, "v"},
        LookupCase{"LowerCaseExact", "[s]\nkey = v\n", 1, "S", "KEY", false, ""},
        LookupCase{"LowerKeyExact", "[S]\nkey = v\n", 1, "S", "KEY", false, ""},
        LookupCase{"FoldsAsciiOnly", "[\xC4]\nK = v\n", 0, "\xE4", "K", false, ""},
        LookupCase{"HighBytesMatchExactly", "[\xC4]\nK = v\n", 0, "\xC4", "k", true, "v"},
        // "[B] " ends in a blank: no header, so neither found nor a section end.
        LookupCase{"TrailingBlankHeaderSkipped", "[A]\n[B] \nK = 1\n", 1, "A", "K", true, "1"},
        LookupCase{"TrailingBlankHeaderNotFound", "[A]\n[B] \nK = 1\n", 1, "B", "K", false, ""},
        LookupCase{"TwoCharBracketsNoHeader", "[A]\n[]\nK = 1\n", 1, "A", "K", true, "1"},
        LookupCase{"CrLfFile", "[S]\r\nK = v\r\n", 1, "S", "K", true, "v"},
        LookupCase{"LoneCrInValue", "[S]\nK = v\r\r\n", 1, "S", "K", true, "v\r"},
        // The 1023-byte read limit makes byte 1023 of a long line the start of a
        // stored line of its own, so an entry there is seen as one.
        LookupCase{"EntryAtByte1023", "[S]\n" + Fill(1023) + "K = v\n", 1, "S", "K", true, "v"},
        LookupCase{"EntryAtByte1022Hidden", "[S]\n" + Fill(1022) + "K = v\n", 1, "S", "K", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfFileLookup, CaseSensitiveAfterConstruction) {
  // CInfFile is case-sensitive by default, which is why callers that want folding set 0 before
  // loading.
  EXPECT_EQ(CInfFile().caseSensitive, 1);
}

TEST(InfFileLookup, FindSectionAndFindKeyIndices) {
  CInfFile inf;
  inf.LoadText("; note\n[A]\nX = 0\n[B]\n; c\nK = 7\nL = 8\n");
  // Index 3 because the comment, "[A]" and "X = 0" come first. Comment lines are stored like any
  // other line.
  EXPECT_EQ(inf.FindSection("B"), 3);
  EXPECT_EQ(inf.FindSection("C"), -1);
  // The name is matched against the whole header, so a leading blank finds nothing.
  EXPECT_EQ(inf.FindSection(" B"), -1);

  std::string value;
  // Starting at index 4, the "; c" comment, the search passes "K = 7" and returns "L = 8" at index
  // 6.
  EXPECT_EQ(inf.FindKey(4, "L", value), 6);
  EXPECT_EQ(value, "8");
  // Starting on a header stops at once.
  value = "kept";
  EXPECT_EQ(inf.FindKey(3, "K", value), -1);
  // Negative starts and starts at or past the seven stored lines return -1 and leave the value
  // untouched.
  for (int start : {-1, -100, 7, 8, 1 << 30}) {
    EXPECT_EQ(inf.FindKey(start, "K", value), -1) << start;
    EXPECT_EQ(value, "kept");
  }
}

// ---------------------------------------------------------------- Load

class InfFileLoad : public testing::Test {
 protected:
  void SetUp() override {
    // A random suffix gives each test its own folder under the temporary directory.
    dir = std::filesystem::temp_directory_path() /
          ("inf_file_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
  }
  // Removes the folder and every file written into it.
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    // Written in binary so the CR bytes reach the file exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path dir;
};

TEST_F(InfFileLoad, ReadsFileLikeLoadText) {
  // Expected lines: "[S]", "K = v", 1023 x's, and then the remaining 477 x's followed by "\rtail",
  // which is four lines in total.
  const std::string bytes = "[S]\r\nK = v\r\n" + Fill(1500) + "\rtail";
  CInfFile fromFile;
  ASSERT_TRUE(fromFile.Load(Write("a.inf", bytes)));
  CInfFile fromText;
  fromText.LoadText(bytes);
  EXPECT_EQ(fromFile.lines, fromText.lines);
  EXPECT_EQ(fromFile.lines.size(), 4u);
}

TEST_F(InfFileLoad, CrLfAndLfFilesGiveSameLines) {
  CInfFile crlf;
  CInfFile lf;
  ASSERT_TRUE(crlf.Load(Write("crlf.inf", "[S]\r\nK = v\r\n\r\n")));
  ASSERT_TRUE(lf.Load(Write("lf.inf", "[S]\nK = v\n\n")));
  EXPECT_EQ(crlf.lines, lf.lines);
}

// An empty file loads successfully, and it also drops the lines of the earlier load.
TEST_F(InfFileLoad, EmptyFileLoadsWithNoLines) {
  CInfFile inf;
  inf.LoadText("old\n");
  EXPECT_TRUE(inf.Load(Write("empty.inf", "")));
  EXPECT_TRUE(inf.lines.empty());
}

TEST_F(InfFileLoad, MissingFileOrFolderFailsAndEmptiesLines) {
  // A missing file, a folder and an empty path must each fail and still clear the old lines.
  for (const std::string& path : {(dir / "missing.inf").string(), dir.string(), std::string()}) {
    CInfFile inf;
    inf.LoadText("old\n");
    EXPECT_FALSE(inf.Load(path)) << path;
    EXPECT_TRUE(inf.lines.empty()) << path;
  }
}

// ---------------------------------------------------------------- SplitList

struct SplitCase {
  const char* name;
  std::string value;
  // When true, items are also lowered, ASCII letters only.
  bool lower;
  std::vector<std::string> items;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitListTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitListTable, Items) {
  // SplitList takes the raw value and returns the items; there is no CInfFile involved here.
  EXPECT_EQ(SplitList(GetParam().value, GetParam().lower), GetParam().items);
}

// Items are split on ';' and trimmed of blanks and tabs at both ends. Empty items are kept, but an
// empty value gives no items at all. Lowering touches A to Z only.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitListTable,
    testing::Values(
        SplitCase{"Empty", "", false, {}},
        SplitCase{"Single", "1.20", false, {"1.20"}},
        SplitCase{"TrimsAndKeepsEmpties", "a; b ;;c", false, {"a", "b", "", "c"}},
        SplitCase{"TrimsTabs", "\ta\t;\t b", false, {"a", "b"}},
        SplitCase{"BlanksOnlyIsOneEmptyItem", " \t", false, {""}},
        SplitCase{"TrailingSeparator", "a;", false, {"a", ""}},
        SplitCase{"InnerBlanksKept", " a b ", false, {"a b"}},
        SplitCase{"KeepsCase", "ENG;Kor", false, {"ENG", "Kor"}},
        SplitCase{"LowersAsciiOnly", " ENG;K\xC4R ", true, {"eng", "k\xC4r"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
