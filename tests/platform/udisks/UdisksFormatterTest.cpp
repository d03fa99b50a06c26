// The Linux formatter through udisks2: a private dbus-daemon stands in for the
// system bus (DBUS_SYSTEM_BUS_ADDRESS) with mock-udisks2.py on it, whose
// Format runs mkfs.fat on a FAT image; the image is checked with fsck.fat and
// mtools. Without udisks2 on the bus the mkfs.fat path must still format.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/Formatter.h"
#include "support/PrivateBus.h"

namespace fs = std::filesystem;
using testutil::ChildProcess;
using testutil::ReadFile;
using testutil::Shell;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Debian's python, which has the dbus module (a python3 earlier on PATH may not).
const char* const kPython = "/usr/bin/python3";
const char* const kFakeDevice = "/dev/corvan-udisks-test";

std::string MockScript() { return testutil::SourceDir() + "/tests/platform/udisks/mock-udisks2.py"; }

struct MockOptions {
  std::string device = kFakeDevice;   // the device ResolveDevice knows
  std::string version = "2.10.1";
  std::string failFormat;             // the D-Bus error Format answers with
};

// A private bus set as the system bus for the life of the object; the
// udisks2 mock on it when asked, started by the test or by bus activation.
class UdisksBus {
 public:
  UdisksBus(const TempDir& temp, const std::string& image)
      : temp_(temp), image_(image), bus_(temp.path(), "DBUS_SYSTEM_BUS_ADDRESS", temp / "services") {
    fs::create_directories(temp / "services");
  }

  // Service files are read when the daemon starts: call before Start.
  void MakeActivatable(const MockOptions& o) {
    std::string exec;
    for (const std::string& a : MockArgs(o)) exec += (exec.empty() ? "" : " ") + a;
    WriteFile(temp_ / "services/org.freedesktop.UDisks2.service",
              "[D-BUS Service]\nName=org.freedesktop.UDisks2\nExec=" + exec + "\n");
  }
  bool Start() { return bus_.Start(); }
  bool StartMock(const MockOptions& o) {
    std::vector<std::string> args = MockArgs(o);
    args.insert(args.end(), {"--address", bus_.Address()});
    mock_.Start(args);
    return mock_.FirstLine() == "ready";
  }
  // The mock's calls, in order.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::string text = ReadFile(temp_ / "calls.log");
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      calls.push_back(text.substr(at, end - at));
    return calls;
  }

 private:
  std::vector<std::string> MockArgs(const MockOptions& o) const {
    std::vector<std::string> args = {kPython,  MockScript(), "--device",  o.device, "--image",
                                     image_,   "--log",      temp_ / "calls.log", "--version", o.version};
    if (!o.failFormat.empty()) args.insert(args.end(), {"--fail-format", o.failFormat});
    return args;
  }

  const TempDir& temp_;
  std::string image_;
  testutil::PrivateBus bus_;
  ChildProcess mock_;   // after bus_: stopped before the daemon
};

// A FAT16 image with one file on it, the state before the update formats it.
std::string MakeUsedImage(const TempDir& temp, int megabytes) {
  const std::string image = temp / "player.img";
  WriteFile(image, "");
  fs::resize_file(image, std::uintmax_t(megabytes) << 20);
  EXPECT_EQ(Shell("mkfs.fat -F 16 -n OLD " + image).first, 0);
  WriteFile(temp / "old.txt", "old\n");
  EXPECT_EQ(Shell("mcopy -i " + image + " " + (temp / "old.txt") + " ::OLD.TXT").first, 0);
  return image;
}

std::unique_ptr<IFormatter> Formatter(const std::string& device, const std::string& mountPoint) {
  return CreateLinuxFormatter([=](char letter, FormatTarget& target) {
    target = {device, mountPoint};
    return letter == 'E';
  });
}

using Calls = std::vector<std::pair<FormatCommand, std::uint32_t>>;

// Every callback call; returns false once `stopAt` percent has been reported.
FormatProgressCallback Recorder(Calls& calls, int stopAt = -1) {
  return [&calls, stopAt](FormatCommand c, std::uint32_t, std::uint32_t a) {
    calls.push_back({c, a});
    return !(c == kFormatProgress && static_cast<int>(a) == stopAt);
  };
}

const Calls kAllSteps = {{kFormatProgress, 0}, {kFormatProgress, 30}, {kFormatProgress, 80},
                         {kFormatProgress, 100}, {kFormatDone, 1}};

void ExpectFormatted(const std::string& image, const std::string& diskType, const std::string& label) {
  EXPECT_EQ(Shell("fsck.fat -n " + image).first, 0);
  const std::string info = Shell("minfo -i " + image + " ::").second;
  EXPECT_NE(info.find("disk type=\"" + diskType), std::string::npos) << info;
  const std::string dir = Shell("mdir -i " + image + " ::").second;
  EXPECT_NE(dir.find("is " + label), std::string::npos) << dir;
  EXPECT_EQ(dir.find("OLD"), std::string::npos) << "the old files survived: " << dir;
}

TEST(UdisksFormatterTest, UnmountsFormatsAndMountsThroughUdisks) {
  struct Case {
    int megabytes;
    const char* fileSystem;
    const char* label;
    std::uint32_t clusterSize;
    bool mounted;
    bool activated;        // started by the bus on the first call, not running before
    const char* version;   // before 2.10 the FAT size is only noted, the call is the same
    const char* format;    // the Format call the mock saw
    const char* diskType;
    const char* shownLabel;
  } cases[] = {
      {40, "FAT", "Corvan Z30", 0, true, false, "2.10.1", "Format vfat label=CORVAN Z30 args=-F 16", "FAT16",
       "CORVAN Z30"},
      {64, "FAT32", "Corvan Z30", 0, true, false, "2.10.1", "Format vfat label=CORVAN Z30 args=-F 32", "FAT32",
       "CORVAN Z30"},
      {40, "FAT", "a/b:c*longer name", 4096, false, false, "2.10.1",
       "Format vfat label=A_B_C_LONGE args=-F 16 -s 8", "FAT16", "A_B_C_LONGE"},
      {64, "FAT32", "Z30", 0, true, true, "2.9.4", "Format vfat label=Z30 args=-F 32", "FAT32", "Z30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir temp;
    const std::string image = MakeUsedImage(temp, c.megabytes);
    UdisksBus bus(temp, image);
    MockOptions mock;
    mock.version = c.version;
    if (c.activated) bus.MakeActivatable(mock);
    ASSERT_TRUE(bus.Start());
    if (!c.activated) {
      ASSERT_TRUE(bus.StartMock(mock));
    }

    Calls calls;
    Formatter(kFakeDevice, c.mounted ? "/media/corvan/OLD" : "")
        ->FormatEx("E:\\", kFormatMediaRemovable, c.fileSystem, c.label, true, c.clusterSize, Recorder(calls));
    EXPECT_EQ(calls, kAllSteps);
    const std::vector<std::string> seen = c.mounted
                                              ? std::vector<std::string>{"ResolveDevice", "Unmount", c.format, "Mount"}
                                              : std::vector<std::string>{"ResolveDevice", c.format};
    EXPECT_EQ(bus.Calls(), seen);
    ExpectFormatted(image, c.diskType, c.shownLabel);
    if (c.clusterSize) {
      EXPECT_NE(Shell("minfo -i " + image + " ::").second.find("cluster size: 8 sectors"), std::string::npos);
    }
  }
}

// A refusal of udisks2 fails the format: no fallback to mkfs.fat, which here
// (the device is the image itself) would have formatted it.
TEST(UdisksFormatterTest, ErrorsAndStopsLeaveTheImageAlone) {
  struct Case {
    const char* failFormat;
    int stopAt;
    Calls calls;
    std::vector<std::string> seen;
  } cases[] = {
      {"org.freedesktop.UDisks2.Error.Failed", -1,
       {{kFormatProgress, 0}, {kFormatProgress, 30}, {kFormatDone, 0}},
       {"ResolveDevice", "Unmount", "Format vfat label=X args=-F 16"}},
      {"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", -1,
       {{kFormatProgress, 0}, {kFormatProgress, 30}, {kFormatDone, 0}},
       {"ResolveDevice", "Unmount", "Format vfat label=X args=-F 16"}},
      {"", 30, {{kFormatProgress, 0}, {kFormatProgress, 30}, {kFormatDone, 0}}, {"ResolveDevice", "Unmount"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failFormat) + " stop at " + std::to_string(c.stopAt));
    TempDir temp;
    const std::string image = MakeUsedImage(temp, 40);
    const std::string before = ReadFile(image);
    UdisksBus bus(temp, image);
    MockOptions mock;
    mock.device = image;
    mock.failFormat = c.failFormat;
    ASSERT_TRUE(bus.Start());
    ASSERT_TRUE(bus.StartMock(mock));

    Calls calls;
    Formatter(image, "/media/corvan/OLD")->FormatEx("E:", 11, "FAT", "x", true, 0, Recorder(calls, c.stopAt));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(bus.Calls(), c.seen);
    EXPECT_TRUE(ReadFile(image) == before) << "the image changed";
  }
}

TEST(UdisksFormatterTest, WithoutUdisksMkfsFatFormats) {
  enum Bus { NoBus, NoUdisks, UnknownDevice };
  struct Case {
    Bus bus;
    std::vector<std::string> seen;
  } cases[] = {
      {NoBus, {}},
      {NoUdisks, {}},
      {UnknownDevice, {"ResolveDevice"}},   // udisks2 has no object for an image file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bus);
    TempDir temp;
    const std::string image = MakeUsedImage(temp, 40);
    UdisksBus bus(temp, image);
    std::optional<ScopedEnv> nowhere;
    if (c.bus == NoBus) {
      nowhere.emplace("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (temp / "no-bus"));
    } else {
      ASSERT_TRUE(bus.Start());
    }
    if (c.bus == UnknownDevice) {
      ASSERT_TRUE(bus.StartMock({}));
    }

    Calls calls;
    Formatter(image, "")->FormatEx("E:\\", 11, "FAT", "Corvan Z30", true, 0, Recorder(calls));
    EXPECT_EQ(calls, kAllSteps);
    EXPECT_EQ(bus.Calls(), c.seen);
    ExpectFormatted(image, "FAT16", "CORVAN Z30");
  }
}

}  // namespace
