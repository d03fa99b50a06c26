// Which entries of the update list are needed: versions, digests and modes.
#include <filesystem>

#include <gtest/gtest.h>

#include "EntryDecision.h"
#include "FileDigest.h"
#include "TestUtil.h"

namespace {

TEST(EntryDecisionTest, CompareVersions) {
  const struct {
    const char *a, *b;
    int result;
  } cases[] = {{"2.6.0.0", "2.6.0.1", 1}, {"2.10", "2.9.9.9", 2}, {"1.0", "1.0.0.0", 0}, {"", "0.0.0.0", 0},
               {"1.2x.3", "1.2.0.0", 0}, {"1. 2", "1.2", 0},         {"-1", "0", 1},         {"3", "2.99", 2}};
  for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

// Each case runs both steps. CompareFileWithEntry compares the file's version and digest with the
// entry's, and checks versions only when ModeChecksVersion allows it. FileEntryNeeded then weighs
// that result with the mode and with whether the file is present. Digests must match exactly, so
// the lower-case checksum counts as different. The removal and replace-when-present modes depend
// on presence alone, and mode 5 is never needed.
TEST(EntryDecisionTest, FileEntriesByMode) {
  // The digest the Md5OfFiles test expects for a file holding "a", used on both sides wherever
  // digests should match.
  const std::string md5 = "0CC175B9C0F1B6A831C399E269772661";
  const struct {
    const char* what;
    int mode;
    bool present;
    std::string fileVersion, fileMd5, version, checksum;
    bool needed;
  } cases[] = {
      {"absent, mode 0", kNewerVersion, false, "", "", "1.0.0.0", md5, true},
      {"older file, mode 0", kNewerVersion, true, "1.0.0.0", md5, "1.0.0.1", md5, true},
      {"newer file, mode 0", kNewerVersion, true, "2.0.0.0", "", "1.0.0.1", md5, false},
      {"newer file, mode 1", kAnyDifference, true, "2.0.0.0", "", "1.0.0.1", md5, true},
      {"same version, other digest, mode 0", kNewerVersion, true, "1.0.0.1", "X", "1.0.0.1", md5, false},
      {"no versions, other digest, mode 0", kNewerVersion, true, "0.0.0.0", "X", "", md5, true},
      {"no version, same digest, mode 1", kAnyDifference, true, "0.0.0.0", md5, "", md5, false},
      {"digest in lower case, mode 1", kAnyDifference, true, "0.0.0.0", md5, "", "0cc175b9c0f1b6a831c399e269772661", true},
      {"newer file, other digest, mode 2", kChecksumOnly, true, "9.0.0.0", "X", "1.0.0.0", md5, true},
      {"same digest, mode 2", kChecksumOnly, true, "0.0.0.0", md5, "1.0.0.0", md5, false},
      {"absent, mode 3", kRemoveFile, false, "", "", "", "", false},
      {"present, mode 3", kRemoveFile, true, "", "", "", "", true},
      {"absent, mode 4", kReplaceWhenPresent, false, "", "", "", "", false},
      {"present, mode 4", kReplaceWhenPresent, true, "", "", "", "", true},
      {"unknown mode", 5, false, "", "", "", "", false},
  };
  for (const auto& c : cases) {
    const FileComparison m = CompareFileWithEntry(c.fileVersion, c.fileMd5, c.version, c.checksum, ModeChecksVersion(c.mode));
    EXPECT_EQ(FileEntryNeeded(c.mode, c.present, m, c.version), c.needed) << c.what;
  }
}

TEST(EntryDecisionTest, Md5OfFiles) {
  testutil::TempDir temp;
  testutil::WriteFile(temp / "empty", "");
  testutil::WriteFile(temp / "a", "a");
  EXPECT_EQ(FileMd5Hex(temp / "empty"), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(FileMd5Hex(temp / "a"), "0CC175B9C0F1B6A831C399E269772661");
  EXPECT_EQ(FileMd5Hex(temp / "missing"), "");
  // Across read blocks: the same as md5sum.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The size is 17 bytes past a whole number of mebibytes and the byte pattern shifts, so a slip
  // at any read boundary, or in the last partial read, changes the digest.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 >> 3);
  testutil::WriteFile(temp / "big", big);
  // md5sum prints lower-case hex, a space and the name. tr raises the hex, and cut keeps the 32
  // digest characters plus cut's own newline, which is why "\n" is added on the other side.
  const auto [status, out] = testutil::Shell("md5sum '" + (temp / "big") + "' | tr a-f A-F | cut -c1-32");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(FileMd5Hex(temp / "big") + "\n", out);
}

}  // namespace
