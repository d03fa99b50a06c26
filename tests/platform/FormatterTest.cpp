// The formatter port: the Linux backend on real FAT image files (checked with
// fsck.fat and mtools) and the simulated backend on the world's folders.
#include <cstdio>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/Formatter.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"

namespace fs = std::filesystem;
using testutil::Shell;
using testutil::TempDir;

namespace {

// One recorded callback call: the command and the third argument; the second argument is not kept.
struct Call {
  FormatCommand command;
  std::uint32_t argument;
};

// Every callback call, in order; the format always goes on.
struct Recorder {
  std::vector<Call> calls;
  // Every call is appended in order and answered with true, so the format is never stopped by the
  // test.
  FormatProgressCallback Callback() {
    return [this](FormatCommand c, std::uint32_t, std::uint32_t a) {
      calls.push_back({c, a});
      return true;
    };
  }
  // The last done report wins, so a repeated result reads as its final value.
  int Done() const {   // -1: no result reported
    int done = -1;
    for (const Call& c : calls)
      if (c.command == kFormatDone) done = static_cast<int>(c.argument);
    return done;
  }
  int Progress() const {
    int n = 0;
    // The comparison adds 1 for each progress call and 0 for any other.
    for (const Call& c : calls) n += c.command == kFormatProgress;
    return n;
  }
};

// Makes an empty file and extends it with zeros: 40 megabytes is 40 << 20 = 41943040 bytes.
std::string MakeImage(const TempDir& temp, int megabytes) {
  const std::string image = temp / "player.img";
  fs::remove(image);
  std::FILE* f = std::fopen(image.c_str(), "wb");
  if (f) std::fclose(f);
  fs::resize_file(image, std::uintmax_t(megabytes) << 20);
  return image;
}

// The resolver maps only expectedLetter to the image, with an empty second field; any other letter
// resolves to nothing, so the format never starts.
std::unique_ptr<IFormatter> ImageFormatter(const std::string& image, char expectedLetter = 'E') {
  return CreateLinuxFormatter([=](char letter, FormatTarget& target) {
    if (letter != expectedLetter) return false;
    target = {image, ""};
    return true;
  });
}

TEST(LinuxFormatterTest, FormatsImagesWithTheFileSystemAndLabel) {
  struct Case {
    int megabytes;
    const char* fileSystem;
    const char* label;
    const char* diskType;
    const char* shownLabel;   // FAT labels: upper case, 11 bytes, no reserved characters
  } cases[] = {
      {40, "FAT", "Corvan Z30", "FAT16", "CORVAN Z30"},
      {64, "FAT32", "Corvan Z30", "FAT32", "CORVAN Z30"},
      {40, "FAT", "a/b:c*longer name", "FAT16", "A_B_C_LONGE"},
  };
  // Lets the mtools commands below read the images without their geometry check.
  setenv("MTOOLS_SKIP_CHECK", "1", 1);
  for (const Case& c : cases) {
    TempDir temp;
    const std::string image = MakeImage(temp, c.megabytes);
    // Each image first holds a FAT16 system with OLD.TXT, so the checks can tell that the format
    // rewrote it instead of leaving it.
    ASSERT_EQ(Shell("mkfs.fat -F 16 " + image).first, 0);
    ASSERT_EQ(Shell("echo old > " + (temp / "old.txt") + " && mcopy -i " + image + " " + (temp / "old.txt") + " ::OLD.TXT").first, 0);

    Recorder rec;
    auto formatter = ImageFormatter(image);
    ASSERT_TRUE(formatter->Bind());
    formatter->FormatEx("E:\\", kFormatMediaRemovable, c.fileSystem, c.label, true, 0, rec.Callback());
    // Success is a done report of 1, preceded by at least two progress reports, with done as the
    // very last call.
    EXPECT_EQ(rec.Done(), 1) << c.fileSystem;
    EXPECT_GE(rec.Progress(), 2);
    EXPECT_EQ(rec.calls.back().command, kFormatDone);

    // fsck.fat -n only checks; minfo's disk type and mdir's label line confirm the file system and
    // the label as FAT stores it.
    EXPECT_EQ(Shell("fsck.fat -n " + image).first, 0) << c.fileSystem;
    const std::string info = Shell("minfo -i " + image + " ::").second;
    EXPECT_NE(info.find(std::string("disk type=\"") + c.diskType), std::string::npos) << info;
    const std::string dir = Shell("mdir -i " + image + " ::").second;
    EXPECT_NE(dir.find(std::string("is ") + c.shownLabel), std::string::npos) << dir;
    EXPECT_EQ(dir.find("OLD"), std::string::npos) << "the old files survived: " << dir;
  }
}

TEST(LinuxFormatterTest, FailuresReportDoneZeroOrNothing) {
  TempDir temp;
  {
    Recorder rec;   // mkfs.fat cannot open the device
    // The image sits in a folder that does not exist, so the format starts, fails and reports done
    // with 0.
    ImageFormatter(temp / "missing/player.img")->FormatEx("E:\\", 11, "FAT", "X", true, 0, rec.Callback());
    EXPECT_EQ(rec.Done(), 0);
  }
  const std::string image = MakeImage(temp, 40);
  struct Case {
    const char* root;
    const char* fileSystem;
  } nothing[] = {{"F:\\", "FAT"}, {"", "FAT"}, {"E:\\", "NTFS"}};
  for (const Case& c : nothing) {
    Recorder rec;   // no such volume, or a file system it cannot make: the format never starts
    ImageFormatter(image)->FormatEx(c.root, 11, c.fileSystem, "X", true, 0, rec.Callback());
    EXPECT_TRUE(rec.calls.empty()) << c.root << " " << c.fileSystem;
  }
}

TEST(LinuxFormatterTest, StopsWhenTheCallbackSaysSo) {
  TempDir temp;
  const std::string image = MakeImage(temp, 40);
  std::vector<FormatCommand> seen;
  // The callback refuses at its first progress report; the formatter then sends one done with 0
  // and stops, so fsck.fat still fails on the unformatted image.
  ImageFormatter(image)->FormatEx("E:", 11, "FAT", "X", true, 0, [&](FormatCommand c, std::uint32_t, std::uint32_t a) {
    seen.push_back(c);
    EXPECT_TRUE(c != kFormatDone || a == 0);
    return false;
  });
  EXPECT_EQ(seen, (std::vector<FormatCommand>{kFormatProgress, kFormatDone}));
  EXPECT_NE(Shell("fsck.fat -n " + image).first, 0);   // never formatted
}

TEST(SimFormatterTest, FaultsAndFolders) {
  // refuse-fat fails only a FAT format while FAT32 goes on; format-fails fails the FAT32 format;
  // an unplugged volume gets no result at all. A failed format leaves the files in place.
  struct Case {
    const char* faults;
    const char* fileSystem;
    bool plugged;
    int done;          // -1: no result
    bool emptied;
  } cases[] = {
      {"", "FAT", true, 1, true},
      {R"("refuse-fat")", "FAT", true, 0, false},
      {R"("refuse-fat")", "FAT32", true, 1, true},
      {R"("format-fails")", "FAT32", true, 0, false},
      {"", "FAT", false, -1, false},
  };
  for (const Case& c : cases) {
    TempDir temp;
    fs::create_directories(temp / "vol/MUSIC");
    testutil::WriteFile(temp / "vol/song.mp3", "x");
    // The case's faults are spliced into the JSON text, and the folder is taken relative to the
    // world file.
    auto world = ParseWorld(std::string(R"({"volumes": [{"id": "p", "letter": "E", "folder": "vol", "plugged": )") +
                                (c.plugged ? "true" : "false") + R"(, "faults": [)" + c.faults + "]}]}",
                            temp / "world.json");
    auto formatter = CreateSimFormatter(*world, std::make_shared<CSimDeviceBoard>(*world));
    Recorder rec;
    formatter->FormatEx("E:\\", 11, c.fileSystem, "X", true, 0, rec.Callback());
    EXPECT_EQ(rec.Done(), c.done) << c.faults << c.fileSystem;
    EXPECT_EQ(fs::is_empty(temp / "vol"), c.emptied) << c.faults << c.fileSystem;
    // A successful format empties the folder but keeps the folder itself.
    EXPECT_TRUE(fs::is_directory(temp / "vol"));
  }
}

}  // namespace
