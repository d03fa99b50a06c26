// The update manager's plan once the list has arrived: what is needed, the
// updater's listed version, a needed package alone, and where each download goes.
#include <map>

#include <gtest/gtest.h>

#include "UpdatePlan.h"

namespace {

// An upper-case hex digest used as the installed checksum of old.dll.
const std::string kMd5 = "0CC175B9C0F1B6A831C399E269772661";

// The fixture stands in for the platform: a target path is token\\name, and file facts come from
// the map, with a default FileFacts for any path not in it, which the cases use for a missing
// file.
struct Fixture {
  std::map<std::string, FileFacts> files;   // by target path
  std::string installed;
  PlanInput Input() {
    return {[](const std::string& token, const std::string& name) { return token + "\\" + name; },
            [this](const std::string& path, bool) {
              const auto f = files.find(path);
              return f == files.end() ? FileFacts{} : f->second;
            },
            installed};
  }
};

// Each parsed line is dereferenced, so every line given here must be one that ParseUpdateLine
// keeps.
std::vector<UpdateEntry> List(std::initializer_list<const char*> lines) {
  std::vector<UpdateEntry> entries;
  for (const char* line : lines) entries.push_back(*ParseUpdateLine(line));
  return entries;
}

TEST(UpdatePlanTest, FilesByTheirRules) {
  Fixture f;
  f.files["$INSTDIR\\CorvanFirmwareUpdater.exe"] = {true, "2.6.0.1", "X"};
  f.files["$INSTDIR\\old.dll"] = {true, "1.0.0.0", kMd5};
  f.files["$SYSDIR\\gone.dll"] = {true, "", ""};
  // The updater's installed digest X differs from the listed AB, yet its equal version makes it
  // current.
  const UpdatePlan plan = PlanUpdate(List({"0|CorvanFirmwareUpdater.exe|2.6.0.1|0||./|0|0|0|" "AB",   // current
                                           "0|old.dll|1.0.0.1|0||./|0",                               // older
                                           "0|new.dll|1.0.0.0|0||./|0",                               // absent
                                           "0|gone.dll||1|$SYSDIR|./|3",                              // to remove
                                           "1|lang|1|Software\\X|0|language|eng|0"}),
                                     f.Input());
  ASSERT_EQ(plan.entries.size(), 5u);
  EXPECT_EQ(plan.mainVersion.value_or("-"), "2.6.0.1");   // listed even when current
  const int needed[] = {0, 1, 1, 1, 0};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(plan.entries[i].needed, needed[i]) << i;
  EXPECT_EQ(plan.entries[3].targetPath, "$SYSDIR\\gone.dll");
  // Downloads: the older and the absent file; the one to remove is not fetched.
  EXPECT_EQ(NextDownload(plan.entries, 0), 1u);
  EXPECT_EQ(NextDownload(plan.entries, 2), 2u);
  EXPECT_FALSE(NextDownload(plan.entries, 3));
}

TEST(UpdatePlanTest, NeededPackageReplacesTheList) {
  const struct {
    const char* what;
    std::string installed;
    FileFacts updater;
    bool needed;
  } cases[] = {
      {"installed older", "2.6.0.0", {}, true},
      {"installed the same", "2.7.0.0", {}, false},
      {"no record, older program", "", {true, "2.6.0.0", "X"}, true},
      {"no record, same program", "", {true, "2.7.0.0", "X"}, false},   // the digest never decides
      {"no record, no program", "", {}, true},
  };
  for (const auto& c : cases) {
    Fixture f;
    // installed is the recorded package version; when it is empty, the updater program's version
    // at $INSTDIR is compared instead.
    f.installed = c.installed;
    f.files["$INSTDIR\\CorvanFirmwareUpdater.exe"] = c.updater;
    const UpdatePlan plan = PlanUpdate(List({"0|a.dll|1.0|0||./|1", "2|Setup.exe|2.7.0.0", "0|b.dll|1.0"}), f.Input());
    if (c.needed) {
      ASSERT_EQ(plan.entries.size(), 1u) << c.what;
      EXPECT_EQ(plan.entries[0].name, "Setup.exe") << c.what;
      EXPECT_EQ(NextDownload(plan.entries, 0), 0u) << c.what;
    } else {
      EXPECT_EQ(plan.entries.size(), 3u) << c.what;
      EXPECT_EQ(plan.entries[1].needed, 0) << c.what;
    }
  }
}

TEST(UpdatePlanTest, PlacesOfDownloads) {
  // The 1 just before the size 10 marks this entry as zipped, so both places below get .zip.
  const auto fonts = *ParseUpdateLine("0|CvFonts.dat||0|$INSTDIR\\Fonts|fonts|2|0|0|X||1|10");
  const DownloadPlace zipped = PlaceOf(fonts, "/fw", "xp", "eng", "C:\\cache\\cFWUpdate", "C:\\cache");
  // The server path is the base, then /update/firmwareupdater, the platform, the language, the
  // sub-folder and the name; the zipped file lands in the work folder.
  EXPECT_EQ(zipped.serverPath, "/fw/update/firmwareupdater/xp/eng/fonts/CvFonts.dat.zip");
  EXPECT_EQ(zipped.localPath, "C:\\cache\\cFWUpdate\\CvFonts.dat.zip");
  const auto package = *ParseUpdateLine("2|Setup.exe|2.7.0.0");
  // With an empty base the path starts at /update; the package keeps ./ as its sub-folder and is
  // saved to the outer cache folder, not the work folder.
  const DownloadPlace outside = PlaceOf(package, "", "xp", "kor", "C:\\cache\\cFWUpdate", "C:\\cache");
  EXPECT_EQ(outside.serverPath, "/update/firmwareupdater/xp/kor/./Setup.exe");
  EXPECT_EQ(outside.localPath, "C:\\cache\\Setup.exe");
}

}  // namespace
