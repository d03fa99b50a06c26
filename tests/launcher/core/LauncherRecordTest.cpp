// What the launcher reads of the system, on the simulated platform: its
// registry values, the OS family, and where listed files belong.
#include <filesystem>

#include <gtest/gtest.h>

#include "LauncherRecord.h"
#include "TestUtil.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/World.h"

namespace {

class LauncherRecordTest : public testing::Test {
 protected:
  // Builds a simulated platform whose OS comes from the given JSON object and whose Windows and
  // system folders lie under temp.
  PlatformContext Start(const std::string& os) {
    const std::string json = R"({"os": )" + os + R"(, "folders": {"windows": ")" + (temp / "win") +
                             R"(", "system": ")" + (temp / "win/system32") + R"("}})";
    return CreateSimPlatform(ParseWorld(json, temp / "world.json"));
  }
  // Stores the language value in the launcher's key with the given type, so a test can write
  // either a string or a DWORD.
  void SetLanguage(IRegistry& r, const RegValue& v) { r.SetValue(RegRoot::HKCU, kLauncherKey, "language", v); }
  testutil::TempDir temp;
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
};

// A missing language is written as "eng", and a known code in capitals is lowered. An unknown
// string reads as "eng" but stays stored, while a DWORD is overwritten with "eng". The version is
// trimmed of spaces and line ends. An NT 5.1 system is tagged "xp" and a 9x one "9x".
TEST_F(LauncherRecordTest, LanguageVersionAndOsTag) {
  PlatformContext p = Start(R"({"platform": "nt", "major": 5, "minor": 1})");
  IRegistry& r = *p.registry;
  EXPECT_EQ(GetLanguageCode(r), "eng");   // missing: written as "eng"
  EXPECT_EQ(r.GetValue(RegRoot::HKCU, kLauncherKey, "language")->text, "eng");
  SetLanguage(r, RegValue::Str("GER"));
  EXPECT_EQ(GetLanguageCode(r), "ger");
  SetLanguage(r, RegValue::Str("deutsch"));
  EXPECT_EQ(GetLanguageCode(r), "eng");
  EXPECT_EQ(r.GetValue(RegRoot::HKCU, kLauncherKey, "language")->text, "deutsch");   // not rewritten
  SetLanguage(r, RegValue::Dword(3));
  EXPECT_EQ(GetLanguageCode(r), "eng");
  EXPECT_EQ(r.GetValue(RegRoot::HKCU, kLauncherKey, "language")->text, "eng");
  EXPECT_EQ(GetInstalledVersion(r), "");
  r.SetValue(RegRoot::HKCU, kLauncherKey, "version", RegValue::Str(" 2.6.0.0 \r\n"));
  EXPECT_EQ(GetInstalledVersion(r), "2.6.0.0");
  EXPECT_EQ(GetOsTag(*p.os), "xp");
  PlatformContext old = Start(R"({"platform": "9x", "major": 4, "minor": 90})");
  EXPECT_EQ(GetOsTag(*old.os), "9x");
}

// $INSTDIR and any unknown token give the launcher's folder, while $SYSDIR and $WINDIR give the
// platform's folders. The rest of the path turns "/" into "\" and loses trailing spaces and
// separators, and its folder is made on disk.
TEST_F(LauncherRecordTest, TargetPathsAndTheirFolders) {
  PlatformContext p = Start(R"({"platform": "nt", "major": 10})");
  std::filesystem::create_directories(temp / "app");
  const std::string own = temp / "app";
  IFileSystem& files = *p.fileSystem;
  EXPECT_EQ(ResolveTargetPath("$INSTDIR", "a.dll", own, *p.folders, files), own + "\\a.dll");
  EXPECT_EQ(ResolveTargetPath("anything", "a.dll", own, *p.folders, files), own + "\\a.dll");
  EXPECT_EQ(ResolveTargetPath("$SYSDIR", "b.dll", own, *p.folders, files), p.folders->SystemFolder() + "\\b.dll");
  EXPECT_EQ(ResolveTargetPath("$INSTDIR/Fonts/Big ", "c.dat", own, *p.folders, files), own + "\\Fonts\\Big\\c.dat");
  EXPECT_TRUE(std::filesystem::is_directory(temp / "app/Fonts/Big"));
  EXPECT_EQ(ResolveTargetPath("$WINDIR\\Help\\", "d.hlp", own, *p.folders, files),
            p.folders->WindowsFolder() + "\\Help\\d.hlp");
  // An existing folder is made already; a path that cannot be made (below a file) ends.
  CreateFolderPath(files, own + "\\Fonts");
  testutil::WriteFile(temp / "app/file", "");
  CreateFolderPath(files, own + "\\file\\x\\y");
  EXPECT_FALSE(std::filesystem::exists(temp / "app/file/x"));
}

}  // namespace
