// The libmtp backend where there is no USB device (the build machines): it
// connects, lists nothing and starts and stops its notice thread cleanly; and
// which udev events of USB devices are MTP notices, on canned properties.
#include <gtest/gtest.h>

#include <atomic>

#include "devices/Libmtp.h"
#include "platform/MediaDevices.h"

namespace {

class CCountingSink : public IMediaNoticeSink {
 public:
  HResult WMDMMessage(std::uint32_t, const std::string&) override {
    ++count;
    return mdm::S_OK;
  }
  std::atomic<int> count{0};
};

TEST(MtpLibmtp, NoDeviceAttached) {
  auto devices = CreateLibmtpDevices();
  ASSERT_TRUE(devices->Connect());
  const auto list = devices->EnumerateDevices();
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
}

TEST(MtpLibmtp, NoticeSinksComeAndGo) {
  auto devices = CreateLibmtpDevices();
  auto sink = std::make_shared<CCountingSink>();
  EXPECT_EQ(devices->Advise(nullptr), std::nullopt);
  const auto first = devices->Advise(sink);
  const auto second = devices->Advise(sink);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, -1);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(devices->Unadvise(*first));
  EXPECT_FALSE(devices->Unadvise(*first));
  EXPECT_TRUE(devices->Unadvise(*second));   // the last one stops the monitor thread
  EXPECT_TRUE(devices->Advise(sink));        // and the next starts it again; destruction stops it
}

TEST(MtpLibmtp, CanonicalNameOfAUsbDevice) {
  EXPECT_EQ(CanonicalUsbName(0x4102, 0x1113, "0001"), "\\\\?\\usb#vid_4102&pid_1113#0001");
  EXPECT_EQ(CanonicalUsbName(0x4E8, 0xABCD, ""), "\\\\?\\usb#vid_04e8&pid_abcd#");
  EXPECT_EQ(UsbSerial(999, 1), "");   // no such device
}

// The events of one session in order: what is remembered on arrival decides removals.
TEST(MtpLibmtp, OnlyMtpDevicesComeAndGo) {
  struct Event {
    const char* what;
    const char* action;
    UdevProps props;
    std::optional<std::uint32_t> notice;
  };
  const std::string port = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
  const UdevProps mouse = {{"DEVPATH", port}, {"PRODUCT", "46d/c077/7200"}};
  const UdevProps player = {{"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-3"},
                            {"PRODUCT", "4102/1113/100"},
                            {"ID_SERIAL_SHORT", "0001"},
                            {"ID_MTP_DEVICE", "1"}};
  UdevProps playerGone = player;   // udev's record of a gone device may lack the mark
  playerGone.erase("ID_MTP_DEVICE");
  const UdevProps listed = {{"DEVPATH", port}, {"PRODUCT", "4e8/6860/400"}};   // in the table, unmarked
  const UdevProps marked = {{"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-9"},
                            {"PRODUCT", "1/2/0"},
                            {"ID_MTP_DEVICE", "1"}};
  const Event events[] = {
      {"a mouse comes", "add", mouse, std::nullopt},
      {"the mouse goes", "remove", mouse, std::nullopt},
      {"a marked player comes", "add", player, kNoticeDeviceArrival},
      {"its driver binds", "bind", player, std::nullopt},
      {"it goes, unmarked by then", "remove", playerGone, kNoticeDeviceRemoval},
      {"a player libmtp lists comes", "add", listed, kNoticeDeviceArrival},
      {"it goes", "remove", listed, kNoticeDeviceRemoval},
      {"a mouse in the same port comes", "add", mouse, std::nullopt},
      {"and goes", "remove", mouse, std::nullopt},
      {"a marked device never seen goes", "remove", marked, kNoticeDeviceRemoval},
      {"a device marked 0 comes", "add", {{"DEVPATH", port}, {"PRODUCT", "1/2/0"}, {"ID_MTP_DEVICE", "0"}},
       std::nullopt},
      {"no ids, no mark", "add", {{"DEVPATH", port}}, std::nullopt},
  };
  CMtpPresence presence([](std::uint16_t vendor, std::uint16_t product) {
    return vendor == 0x04E8 && product == 0x6860;
  });
  for (const Event& event : events) EXPECT_EQ(presence.Notice(event.action, event.props), event.notice) << event.what;

  EXPECT_EQ(CanonicalNameOf(player), "\\\\?\\usb#vid_4102&pid_1113#0001");
  EXPECT_EQ(CanonicalNameOf({{"DEVPATH", port}}), "");
}

}  // namespace
