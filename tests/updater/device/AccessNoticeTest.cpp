// What the user is told of players on the bus that they may not open: the
// device as they know it, the rules file, and nothing when none is refused.
#include <gtest/gtest.h>

#include "device/AccessNotice.h"

TEST(AccessNotice, DevicesAsTheUserKnowsThem) {
  const struct {
    RefusedPlayer player;
    const char* text;
  } cases[] = {
      {{"Z30", UsbId{0x4102, 0x1220}, {"/dev/bus/usb/001/005"}}, "Z30 (USB 4102:1220, /dev/bus/usb/001/005)"},
      {{"A20", UsbId{0x4102, 0x2000}, {"/dev/sdb", "/dev/sdc"}}, "A20 (USB 4102:2000, /dev/sdb, /dev/sdc)"},
      {{"", UsbId{0xabcd, 0x0001}, {"/dev/bus/usb/002/003"}}, "USB abcd:0001, /dev/bus/usb/002/003"},
      {{"Corvan T10", std::nullopt, {}}, "Corvan T10"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeRefusedPlayer(c.player), c.text);
}

TEST(AccessNotice, NamesEveryDeviceAndTheRulesFile) {
  EXPECT_EQ(NoAccessMessage(std::vector<RefusedPlayer>{}), "");
  // A "%s" in a device's own name is the device's, not the text's.
  const std::string text = NoAccessMessage({{"50%s", std::nullopt, {}}, {"Z30", UsbId{0x4102, 0x1220}, {}}});
  EXPECT_EQ(text.find("Your device 50%s and Z30 (USB 4102:1220) was found, but"), 0u) << text;
  EXPECT_NE(text.find(std::string("The rules file ") + kPlayerRulesPath + " gives you access"), std::string::npos) << text;
  EXPECT_EQ(text.find("%s"), text.find("50%s") + 2) << text;
}
