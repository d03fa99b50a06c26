// Players on the bus that the user may not open: on a canned sysfs tree
// with the open seam refusing as an ordinary user is refused, and in the
// simulated world ("noAccess"); and the USB id texts both read.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "linux/SysfsDeviceAccess.h"
#include "platform/DeviceAccess.h"
#include "platform/MediaDevices.h"
#include "platform/Platform.h"
#include "support/FakeUsbSysfs.h"

// Lets gtest print a UsbId as four lowercase hex digits on each side of a colon, so {0x4102,
// 0x1001} reads "4102:1001". The 16-byte buffer holds these nine characters and the terminating
// NUL.
void PrintTo(const UsbId& id, std::ostream* out) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", id.vendor, id.product);
  *out << text;
}

void PrintTo(const RefusedPlayer& p, std::ostream* out) {
  *out << "{\"" << p.name << "\", ";
  // A player without a USB id prints "-" in place of one.
  p.usbId ? PrintTo(*p.usbId, out) : void(*out << "-");
  for (const std::string& node : p.nodes) *out << ", \"" << node << "\"";
  *out << "}";
}

using testutil::CFakeUsbSysfs;
using testutil::ScopedEnv;
using testutil::TempDir;

namespace {

// The nodes and how they were opened; each answers with its errno (0: opens).
struct OpenLog {
  // Maps each node path to the errno its open gives. A node that is not listed answers ENOENT, as
  // a missing node would.
  std::map<std::string, int> answers;
  std::set<std::pair<std::string, int>> opened;   // node, access mode

  // The lambda captures this, so the OpenLog must outlive every call to it. Each attempt is logged
  // with its access mode before it is answered.
  OpenDeviceNodeCall Call() {
    return [this](const std::string& node, int flags) {
      opened.insert({node, flags & O_ACCMODE});
      const auto it = answers.find(node);
      errno = it == answers.end() ? ENOENT : it->second;
      // A successful open returns a real descriptor on /dev/null, so the code under test has
      // something to close.
      return errno == 0 ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    };
  }
};

class HostAccessTest : public ::testing::Test {
 protected:
  // Points the search at the fake sysfs and /dev trees under temp and at the logging open.
  std::vector<RefusedPlayer> Find() { return FindRefusedHostPlayers({temp / "sys", temp / "dev", log.Call()}); }
  std::string Node(const std::string& name) { return temp / ("dev/" + name); }

  TempDir temp;
  // Declared after temp, so temp exists when the fake tree is built inside it.
  CFakeUsbSysfs sys{temp / "sys"};
  OpenLog log;
};

TEST_F(HostAccessTest, ReportsThePlayersWhoseNodesRefuseTheUser) {
  sys.AddUsbDevice(1, 0x4102, 0x1001, "T10");              // bulk pipes: refused
  sys.AddUsbDevice(2, 0x4102, 0x1220, "Z30");              // MTP: opens
  const auto a20 = sys.AddUsbDevice(3, 0x4102, 0x2000, "A20");              // mass storage: both disks refused
  sys.AddDisk(a20, "sdb", "sg1");
  sys.AddDisk(a20, "sdd", "sg3", 1);
  sys.AddDisk(sys.AddUsbDevice(4, 0x0781, 0x5567, "Stick"), "sdc", "sg2");  // not the maker's
  sys.AddUsbDevice(5, 0x4102, 0x1024, "");                 // legacy driver: no node yet
  sys.AddUsbDevice(6, 0x4102, 0x2101, "K50");              // MTP, refused by a security module
  // Device n on bus 1 is answered at bus/usb/001/ with number n + 1. Device 5's node, 006, has no
  // answer, so it gives ENOENT.
  log.answers = {{Node("bus/usb/001/002"), EACCES}, {Node("bus/usb/001/003"), 0},        {Node("sdb"), EACCES},
                 {Node("sdd"), EACCES},            {Node("sdc"), EACCES}, {Node("bus/usb/001/007"), EPERM}};

  // The result follows the order of the devices and lists every refused disk of A20. EPERM counts
  // as a refusal just as EACCES does. The stick is refused but is not the maker's, so it is left
  // out. A missing node is not reported as refused.
  EXPECT_EQ(Find(), (std::vector<RefusedPlayer>{{"T10", UsbId{0x4102, 0x1001}, {Node("bus/usb/001/002")}},
                                                {"A20", UsbId{0x4102, 0x2000}, {Node("sdb"), Node("sdd")}},
                                                {"K50", UsbId{0x4102, 0x2101}, {Node("bus/usb/001/007")}}}));
  // USB nodes as libusb and libmtp open them, the whole disk as the INQUIRY does; nothing else.
  EXPECT_EQ(log.opened, (std::set<std::pair<std::string, int>>{{Node("bus/usb/001/002"), O_RDWR},
                                                               {Node("bus/usb/001/003"), O_RDWR},
                                                               {Node("sdb"), O_RDONLY},
                                                               {Node("sdd"), O_RDONLY},
                                                               {Node("bus/usb/001/006"), O_RDWR},
                                                               {Node("bus/usb/001/007"), O_RDWR}}));
}

TEST_F(HostAccessTest, BulkPlayersAreTheSettingsIds) {
  sys.AddUsbDevice(1, 0x4102, 0x1001, "T10");
  sys.AddUsbDevice(2, 0x4102, 0x7777, "T20");
  log.answers = {{Node("bus/usb/001/002"), EACCES}, {Node("bus/usb/001/003"), EACCES}};
  // With the setting given, only the ids it lists count as bulk players. T10 is refused too but is
  // no longer reported.
  ScopedEnv ids("CORVAN_BULK_USB_IDS", "4102:7777");
  const auto found = Find();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "T20");
}

TEST_F(HostAccessTest, NoBusNoPlayers) {
  // A sysfs root that does not exist gives no players and opens nothing.
  EXPECT_TRUE(FindRefusedHostPlayers({temp / "none", temp / "dev", log.Call()}).empty());
  EXPECT_TRUE(log.opened.empty());
}

TEST(SimAccessTest, NoAccessPlayersAreRefusedWhilePluggedAndHiddenFromThePorts) {
  TempDir temp;
  const auto world = ParseWorld(R"({
      "volumes": [{"letter": "e", "folder": "a20", "inquiry": {"vendor": "Corvan", "product": "A20"}, "noAccess": true},
                  {"id": "f", "letter": "F", "folder": "f"}],
      "mtpPlayers": [{"id": "z30", "modelName": "Corvan Z30", "usbId": "4102:1220", "noAccess": true,
                      "canonicalName": "\\\\?\\usb#vid_4102&pid_1220#1"}],
      "bulkPlayers": [{"id": "t10", "name": "Corvan T10", "noAccess": true, "plugged": false}]})",
                                temp / "world.json");
  PlatformContext platform;
  platform.world = world;
  platform.simDevices = std::make_shared<CSimDeviceBoard>(*world);
  // A20 is a volume and has no USB id here; Z30's id comes from its usbId text. T10 has noAccess
  // but is unplugged, so it is not listed. Volume F has no noAccess flag.
  EXPECT_EQ(FindRefusedPlayers(platform), (std::vector<RefusedPlayer>{{"A20", std::nullopt, {}},
                                                                       {"Corvan Z30", UsbId{0x4102, 0x1220}, {}}}));

  auto volumes = CreateSimVolumes(*world, platform.simDevices);
  // A noAccess volume is hidden from the volume list, so only F is left.
  ASSERT_EQ(volumes->List().size(), 1u);
  EXPECT_EQ(volumes->List()[0].letter, 'F');
  auto devices = CreateSimMediaDevices(*world, platform.simDevices);
  EXPECT_TRUE(devices->EnumerateDevices()->empty());

  // A volume without an id is named on the board "volume-" plus its letter in upper case; "e"
  // becomes "volume-E".
  platform.simDevices->SetPlugged("volume-E", false);
  platform.simDevices->SetPlugged("t10", true);
  EXPECT_EQ(FindRefusedPlayers(platform), (std::vector<RefusedPlayer>{{"Corvan Z30", UsbId{0x4102, 0x1220}, {}},
                                                                       {"Corvan T10", std::nullopt, {}}}));
}

TEST(UsbIdTextTest, FourHexDigitsEach) {
  const struct {
    const char* text;
    std::optional<UsbId> id;
  } cases[] = {
      {"4102:1001", UsbId{0x4102, 0x1001}}, {"ABCD:00ef", UsbId{0xABCD, 0x00EF}}, {"4102:100", std::nullopt},
      {"4102-1001", std::nullopt},          {"0x4102:1001", std::nullopt},        {"41g2:1001", std::nullopt},
      {"+102:1001", std::nullopt},          {"4102:1001 ", std::nullopt},         {"", std::nullopt},
  };
  // Accepts only exactly four hex digits of either case on each side of a colon: no "0x", no sign,
  // no spaces, no other separator.
  for (const auto& c : cases) EXPECT_EQ(ParseUsbId(c.text), c.id) << c.text;
  // The list is split on commas and trimmed around each item. Bad and empty items are skipped, and
  // the valid ones keep their order.
  EXPECT_EQ(ParseUsbIdList(" 4102:1001 ,bad,,4102:1002"), (std::vector<UsbId>{{0x4102, 0x1001}, {0x4102, 0x1002}}));
}

}  // namespace
