// The libmtp backend where there is no USB device (the build machines): it
// connects, lists nothing and starts and stops its notice thread cleanly.
#include <gtest/gtest.h>

#include <atomic>

#include "linux/Libmtp.h"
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

}  // namespace
