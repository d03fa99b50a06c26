// The shipped rules file on udev itself (udevadm test, through
// udev-test-device): udev reads it without a complaint, and it gives the
// user access to every player by the ids the programs use, and to nothing else.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/PlayerUsbIds.h"
#include "support/FakeUsbSysfs.h"

using testutil::CFakeUsbSysfs;
using testutil::TempDir;

namespace {

// The bare name is what udev prints both in its complaints and in the rules path it reports
// reading.
const std::string kRulesName = "70-corvan-players.rules";
const std::string kRules = testutil::SourceDir() + "/dist/udev/" + kRulesName;
// The exit status of udev-test-device that Run takes to mean no user namespace is available, which
// becomes a skip.
constexpr int kNoNamespace = 77;

struct UdevRun {
  int status = -1;
  std::string output;
};

// Runs the helper through bash with the rules file, the fake sysfs root and the device path, each
// single-quoted. The device path arrives relative to the sysfs root and gets the /sys/ prefix
// here. A status of -1 means the shell did not exit normally.
UdevRun UdevTest(const std::string& rules, const std::string& sysRoot, const std::string& devpath) {
  const auto [wait, output] = testutil::Shell("bash '" + testutil::SourceDir() + "/tests/platform/udev/udev-test-device' '" +
                                              rules + "' '" + sysRoot + "' '/sys/" + devpath + "'");
  return {WIFEXITED(wait) ? WEXITSTATUS(wait) : -1, output};
}

// udev names the file and line of what it cannot read in a rules file: "FILE:LINE what".
std::vector<std::string> Complaints(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // A line counts as a complaint only when the rules name is followed by a colon and a digit.
    // The "Reading rules file" line names the file with no colon after it, so it is ignored.
    const auto at = line.find(kRulesName + ":");
    if (at != std::string::npos && std::isdigit(static_cast<unsigned char>(line[at + kRulesName.size() + 1])))
      lines.push_back(line);
  }
  return lines;
}

// Looks for udev's TAGS property. Tags there are colon-delimited, so requiring a colon on both
// sides of uaccess avoids matching a longer tag name.
bool GrantsAccess(const std::string& output) {
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("TAGS=") && line.find(":uaccess:") != std::string::npos) return true;
  return false;
}

// Formats an id as four lowercase hex digits per part for the case labels, e.g. vendor 0x0781 and
// product 0x5567 give 0781:5567.
std::string Hex(UsbId id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", id.vendor, id.product);
  return text;
}

class UdevRulesTest : public ::testing::Test {
 protected:
  // udev's run; the test is skipped where no namespace can be had.
  UdevRun Run(const std::string& devpath, const std::string& rules = kRules) {
    UdevRun run = UdevTest(rules, temp / "sys", devpath);
    // Only marks the fixture as skipped; each test checks the flag right after its run and skips
    // there.
    if (run.status == kNoNamespace) skipped = true;
    return run;
  }
  std::string Relative(const std::filesystem::path& folder) {
    // Device paths are made relative to the fake sysfs root because UdevTest adds the /sys/ prefix
    // itself.
    return folder.lexically_relative(temp / "sys").string();
  }

  TempDir temp;
  // Declared after temp so that temp exists first, and the fake sysfs tree lives inside the temp
  // folder.
  CFakeUsbSysfs sys{temp / "sys"};
  bool skipped = false;
};

TEST_F(UdevRulesTest, UdevReadsTheFileWithoutComplaintAndCatchesABrokenCopy) {
  const std::string player = Relative(sys.AddUsbDevice(1, kMakerUsbVendor, 0x1001, "T10"));
  const UdevRun run = Run(player);
  if (skipped) GTEST_SKIP() << "no user namespace on this machine";
  ASSERT_EQ(run.status, 0) << run.output;
  // The run must show udev loading the file from /run/udev/rules.d and must produce no FILE:LINE
  // complaint.
  EXPECT_NE(run.output.find("Reading rules file: /run/udev/rules.d/" + kRulesName), std::string::npos) << run.output;
  EXPECT_EQ(Complaints(run.output), std::vector<std::string>{});

  std::filesystem::create_directories(temp / "broken");
  const std::string broken = temp / ("broken/" + kRulesName);
  // The copy appends a rule with no comma before TAG+=. Either a failing status or at least one
  // complaint counts as catching it.
  testutil::WriteFile(broken, testutil::ReadFile(kRules) + "SUBSYSTEM=\"usb\", ATTR{idVendor}==\"4102\" TAG+=\"uaccess\"\n");
  const UdevRun bad = Run(player, broken);
  EXPECT_TRUE(bad.status != 0 || !Complaints(bad.output).empty()) << bad.output;
}

TEST_F(UdevRulesTest, EveryPlayerOfTheProgramsGetsAccessAndNothingElse) {
  // Gathers every id the programs use: the default bulk list, the MTP players and the legacy
  // driver id. Each device gets its own port so that no two collide.
  std::vector<UsbId> usbPlayers = ParseUsbIdList(kDefaultBulkUsbIds);
  usbPlayers.insert(usbPlayers.end(), std::begin(kMtpPlayerUsbIds), std::end(kMtpPlayerUsbIds));
  usbPlayers.push_back(kLegacyDriverUsbId);
  struct Case {
    std::string what;
    std::string devpath;
    bool access;
  };
  std::vector<Case> cases;
  int port = 1;
  for (const UsbId& id : usbPlayers)
    cases.push_back({"player " + Hex(id), Relative(sys.AddUsbDevice(port++, id.vendor, id.product, "")), true});
  const auto storage = sys.AddDisk(sys.AddUsbDevice(port++, kMakerUsbVendor, 0x2000, "A20"), "sdb", "sg1");
  const auto stick = sys.AddDisk(sys.AddUsbDevice(port++, 0x0781, 0x5567, "Stick"), "sdc", "sg2");
  const auto other = sys.AddUsbDevice(port++, kMakerUsbVendor, 0x7777, "");
  const auto foreign = sys.AddUsbDevice(port++, 0x0781, 0x1001, "");
  const auto bulk = sys.AddUsbDevice(port++, kMakerUsbVendor, 0x1002, "");
  // Access is expected only for the player's own disk, partition and generic node. Another
  // vendor's disk, another maker product, a player product under a foreign vendor, and the :1.0
  // interface node under device 0x1002 must get none.
  cases.insert(cases.end(), {
      {"a player's disk", Relative(storage.whole), true},
      {"its partition", Relative(storage.partition), true},
      {"its SCSI generic node", Relative(storage.generic), true},
      {"another maker's disk", Relative(stick.whole), false},
      {"another maker's SCSI generic node", Relative(stick.generic), false},
      {"the maker's device that is no player", Relative(other), false},
      {"another maker's device with a player's product", Relative(foreign), false},
      {"a player's interface", Relative(bulk / (bulk.filename().string() + ":1.0")), false},
  });
  for (const Case& c : cases) {
    const UdevRun run = Run(c.devpath);
    // A skip at the first run ends the whole test, so no later case runs.
    if (skipped) GTEST_SKIP() << "no user namespace on this machine";
    ASSERT_EQ(run.status, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(GrantsAccess(run.output), c.access) << c.what << " (" << c.devpath << ")";
  }
}

}  // namespace
