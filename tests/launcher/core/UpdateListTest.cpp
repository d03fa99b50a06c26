// The update list's line format: fields, defaults, numbers, and the lines a
// hostile server could use to leave their folder.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "UpdateList.h"

namespace {

TEST(UpdateListTest, ReadsTheSampleList) {
  // CORVAN_SOURCE_DIR locates the fixture in the source tree; the sample list holds five entries.
  const auto entries =
      ParseUpdateList(testutil::ReadFile(std::string(CORVAN_SOURCE_DIR) + "/tests/launcher/core/fixtures/update.inf"));
  ASSERT_EQ(entries.size(), 5u);
  const UpdateEntry& updater = entries[0];
  EXPECT_EQ(updater.name, "CorvanFirmwareUpdater.exe");
  EXPECT_EQ(updater.version, "2.6.0.1");
  EXPECT_EQ(updater.dirToken, "$INSTDIR");
  EXPECT_EQ(updater.subFolder, "./");
  EXPECT_EQ(updater.checksum, "9E107D9D372BB6826BD81D3542A419D6");
  EXPECT_EQ(updater.size, 2875392);
  const UpdateEntry& fonts = entries[3];
  // A directory token with a sub-path, such as $INSTDIR\\Fonts, is kept as written, apart from the
  // server-side subFolder fonts.
  EXPECT_EQ(fonts.dirToken, "$INSTDIR\\Fonts");
  EXPECT_EQ(fonts.subFolder, "fonts");
  EXPECT_EQ(fonts.mode, kChecksumOnly);
  EXPECT_EQ(fonts.zipped, 1);
  const UpdateEntry& helper = entries[4];
  EXPECT_EQ(helper.registerModule, 1);
  EXPECT_EQ(helper.dirToken, "$SYSDIR");
  EXPECT_EQ(helper.mode, kRemoveFile);
  EXPECT_EQ(helper.reboot, 1);
}

TEST(UpdateListTest, LinesByKind) {
  // The leading number picks the kind: 0 is a file, 1 a registry line, 2 a package. A 3 drops the
  // line, a non-number counts as 0, and files and packages need a name, while a registry label may
  // be empty.
  const struct {
    const char* line;
    bool kept;
    EntryKind kind;
    const char* name;
  } cases[] = {
      {"0|a.dll", true, kFileEntry, "a.dll"},
      {" 2 | Package.exe | 2.6.0.1 ", true, kPackageEntry, "Package.exe"},
      {"1||1|Software\\Corvan|0|v|x|0", true, kRegistryEntry, ""},   // a registry label may be empty
      {"3|a.dll", false, kFileEntry, ""},
      {"x|a.dll", true, kFileEntry, "a.dll"},                          // no number reads as 0
      {"", false, kFileEntry, ""},
      {"0||1.0.0.0", false, kFileEntry, ""},
      {"2|", false, kFileEntry, ""},
  };
  for (const auto& c : cases) {
    const auto e = ParseUpdateLine(c.line);
    // kept is false exactly when ParseUpdateLine returns no value.
    ASSERT_EQ(e.has_value(), c.kept) << c.line;
    if (!e) continue;
    EXPECT_EQ(e->kind, c.kind) << c.line;
    EXPECT_EQ(e->name, c.name) << c.line;
  }
}

TEST(UpdateListTest, FieldsKeepDefaultsAndOnlyTheLastIsUntrimmed) {
  // Fields are trimmed, apart from the last one present; an empty dirToken defaults to $INSTDIR,
  // while an empty subFolder stays empty.
  const auto file = ParseUpdateLine("0| a.dll |1.0|0||");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name, "a.dll");
  EXPECT_EQ(file->dirToken, "$INSTDIR");   // empty gives the install folder
  EXPECT_EQ(file->subFolder, "");          // present but empty: no sub-folder on the server
  EXPECT_EQ(file->regRoot, 1);
  // In this registry line, -2 is read as a signed root, ' 7 ' keeps its spaces because it is the
  // last field, and regDelete, which is absent, is 0.
  const auto reg = ParseUpdateLine("1|lang|-2|Software\\X|1|n| 7 ");
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->regRoot, -2);
  EXPECT_EQ(reg->regData, " 7 ");
  EXPECT_EQ(reg->regDelete, 0);
  EXPECT_EQ(reg->dirToken, "$INSTDIR");
  // A package line does not read the file columns, so registerModule and mode stay 0 even though
  // this line fills those positions with 1 and 4.
  const auto package = ParseUpdateLine("2|Setup.exe|2.7.0.0|1|$SYSDIR|x|4");
  ASSERT_TRUE(package);
  EXPECT_EQ(package->registerModule, 0);   // fields a package does not read
  EXPECT_EQ(package->mode, 0);
  // LeadingNumber reads an optional sign and digits after leading spaces and stops at the first
  // other character; with no digits the result is 0.
  EXPECT_EQ(LeadingNumber("  -12abc"), -12);
  EXPECT_EQ(LeadingNumber("abc"), 0);
  // Lines are split on CRLF and the blank line is skipped, which leaves two entries.
  EXPECT_EQ(ParseUpdateList("0|a.dll\r\n\r\n0|b.dll").size(), 2u);
}

TEST(UpdateListTest, LinesThatWouldLeaveTheirFolderAreDropped) {
  // Each of these lines is dropped: a name that is .., contains a separator, starts at a root or a
  // drive, or holds a control character; a token that climbs out with .. or contains a drive; a
  // sub-folder with ..; and a package named with a path.
  for (const char* line : {"0|..", "0|../evil.exe", "0|sub\\evil.exe", "0|/etc/passwd", "0|C:evil.exe",
                           "0|a.dll|1.0|0|$INSTDIR\\..\\..", "0|a.dll|1.0|0|$SYSDIR/../x", "0|a.dll|1.0|0|$INSTDIR/C:\\x",
                           "0|a.dll|1.0|0|$INSTDIR|../../other", "0|a\x01.dll", "2|../Setup.exe"})
    EXPECT_FALSE(ParseUpdateLine(line)) << line;
  // ..a.dll is a plain name rather than a parent step, so it is accepted.
  for (const char* line : {"0|a.dll|1.0|0|$INSTDIR\\Fonts|fonts", "0|a.dll|1.0|0|$WINDIR|./", "0|..a.dll",
                           "0|a.dll|1.0|0|Other\\..\\..|x"})   // another token means the install folder itself
    EXPECT_TRUE(ParseUpdateLine(line)) << line;
}

}  // namespace
