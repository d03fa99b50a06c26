// The host list and the paths on the update server.
#include <gtest/gtest.h>

#include "HostList.h"
#include "TestUtil.h"

namespace {

// Only the dock section counts, and keys match exactly with spaces around "=", so the "ENG" and
// "ger=" lines are skipped. "[]" keeps the section open, "[NEXT]" closes it, and text with no
// section finds nothing.
TEST(HostListTest, FindsTheLanguageInItsSection) {
  const std::string text =
      "[OTHER]\r\neng = wrong.example\r\n[CORVAN_DOCK_3]\r\nENG = upper.example\r\nger=nospace.example\r\n"
      "eng = update.example/fw/\r\nkor = kr.example\r\n[]\r\njpn = jp.example\r\n[NEXT]\r\nspn = late.example\r\n";
  EXPECT_EQ(FindDockHost(text, "eng").value_or("-"), "update.example/fw/");
  EXPECT_FALSE(FindDockHost(text, "ger"));   // no spaces around "="
  EXPECT_FALSE(FindDockHost(text, "ENGX"));
  EXPECT_EQ(FindDockHost(text, "jpn").value_or("-"), "jp.example");   // "[]" ends no section
  EXPECT_FALSE(FindDockHost(text, "spn"));
  EXPECT_FALSE(FindDockHost("eng = a.example\n", "eng"));
  // A line longer than 1023 bytes is read in pieces: its rest can be a key line.
  const std::string longLine = "[CORVAN_DOCK_3]\n" + std::string(1023, 'x') + "fre = piece.example\n";
  EXPECT_EQ(FindDockHost(longLine, "fre").value_or("-"), "piece.example");
}

TEST(HostListTest, SampleHostList) {
  const std::string text = testutil::ReadFile(std::string(CORVAN_SOURCE_DIR) + "/tests/launcher/core/fixtures/dock3.inf");
  const auto korean = FindDockHost(text, "kor");
  ASSERT_TRUE(korean);
  const UpdateHost host = SplitHostValue(*korean);
  EXPECT_EQ(host.host, "update.corvan.example");
  // The path is built from the host's prefix, the fixed update folders, the OS tag, the language
  // and then the list name.
  EXPECT_EQ(ServerPath(host.pathPrefix, "xp", "kor", "", kUpdateListName), "/kr/update/firmwareupdater/xp/kor/update.inf");
  EXPECT_FALSE(FindDockHost(text, "ita"));
}

TEST(HostListTest, HostValueAndServerPaths) {
  // The value splits at the "/": the host goes before it, and the rest becomes the prefix with its
  // trailing slashes trimmed. The prefix is empty when there is no slash.
  const UpdateHost plain = SplitHostValue("update.example");
  EXPECT_EQ(plain.host, "update.example");
  EXPECT_EQ(plain.pathPrefix, "");
  const UpdateHost prefixed = SplitHostValue("update.example/path//");
  EXPECT_EQ(prefixed.host, "update.example");
  EXPECT_EQ(prefixed.pathPrefix, "/path");
  EXPECT_EQ(ServerPath("/fw", "xp", "eng", "", "update.inf"), "/fw/update/firmwareupdater/xp/eng/update.inf");
  EXPECT_EQ(ServerPath("", "xp", "eng", "", "update.inf"), "/update/firmwareupdater/xp/eng/update.inf");
  // An empty sub-folder adds no segment. Any other sub-folder is placed as given after one "/",
  // with no clean-up of "./" or of a leading slash.
  EXPECT_EQ(ServerPath("", "9x", "kor", "fonts", "CvFonts.dat.zip"), "/update/firmwareupdater/9x/kor/fonts/CvFonts.dat.zip");
  EXPECT_EQ(ServerPath("", "xp", "eng", "./", "a.dll"), "/update/firmwareupdater/xp/eng/./a.dll");
  EXPECT_EQ(ServerPath("", "xp", "eng", "/", "a.dll"), "/update/firmwareupdater/xp/eng//a.dll");   // one pass
}

}  // namespace
