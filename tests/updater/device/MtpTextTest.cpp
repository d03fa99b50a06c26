// The pure texts of MTP players: USB ids, version numbers, version texts, the supported list.
#include <gtest/gtest.h>

#include "device/MtpText.h"

// Checks the pure text helpers for MTP players with tables of inputs and expected outputs. The
// helpers pull the USB vendor and product ids out of a device path, pick a version number out of a
// firmware text, and split a version text into number, detail and dash flag. Others recognise
// firmware by an F part between dashes and match a device path against a supported list. No device
// or world is involved, so each expectation rests only on the helper's text rules.
TEST(MtpText, ParseUsbIds) {
  struct Case {
    const char* name;
    const char* vendor;
    const char* product;
  };
  const Case cases[] = {
      {"\\\\?\\usb#vid_4102&pid_1113#0001", "4102", "1113"},
      {"\\\\?\\USB#VID_4102&PID_1113#0001", "4102", "1113"},
      {"\\\\?\\usb#vid_4102&pid_1113&mi_00#6&1a2b&0&0000", "4102", "1113"},   // composite device
      {"\\\\?\\usb#vid_4102&pid_1113", "4102", "1113"},                        // no serial part
      {"\\\\?\\usb#pid_1113&vid_4102#0001", "4102", "1113"},
      {"\\\\?\\usb#vid_4102#0001", "4102", ""},
      {"vid_4102&pid_1113", "", ""},                                            // no "#": nothing
      {"\\\\?\\storage#volume#vid_4102&pid_1113", "", ""},                      // ids outside the first segment
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Both outputs start as "old", so a case expecting "" proves the helper clears them rather
    // than leaving them as they were.
    std::string vendor = "old";
    std::string product = "old";
    ParseUsbIds(c.name, vendor, product);
    EXPECT_EQ(vendor, c.vendor) << c.name;
    EXPECT_EQ(product, c.product) << c.name;
  }
}

TEST(MtpText, ExtractVersionNumber) {
  // The expected number is the first run of digits followed by a dot and any digits after it:
  // "ab12.3x.9" gives "12.3", "1.2.3" stops at "1.2", and "3." keeps its bare dot. Without a digit
  // before a dot, as in ".5", "123" or "", the answer is "0.0".
  const std::pair<const char*, const char*> cases[] = {
      {"V1.23a", "1.23"}, {"10.5", "10.5"}, {".5", "0.0"},       {"3.", "3."},
      {"123", "0.0"},     {"", "0.0"},      {"ab12.3x.9", "12.3"}, {"1.2.3", "1.2"},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(ExtractVersionNumber(text), number) << text;
}

TEST(MtpText, SplitVersionText) {
  struct Case {
    const char* text;
    const char* number;
    const char* detail;
    int dash;
  };
  // A dash flag of 1 comes with an underscore-joined detail even when the parts around it are
  // empty, as "x-1.23" and "-" show; texts with no dashes give flag 0 and no detail.
  const Case cases[] = {
      {"1.23", "1.23", "", 0},
      {"Platform: A - 2.04 - EU - x", "2.04", "EU_ x", 1},   // the space after the third dash stays
      {"no dot here", "0.0", "", 0},
      {"3.", "3.", "", 0},
      {"x-1.23-US-8G", "1.23", "US_8G", 1},
      {"x-1.23-US-8G-B", "1.23", "US_8G-B", 1},
      {"old-0.9 Platform: B-1.05-KR-16G", "1.05", "KR_16G", 1},   // what precedes "Platform:" is dropped
      {"old-0.9 Platform: 1.05", "1.05", "", 0},
      {"x-1.23", "0.0", "_", 1},                                    // a missing dash leaves its part empty
      {"-", "0.0", "_", 1},
  };
  for (const auto& c : cases) {
    const VersionTextParts parts = SplitVersionText(c.text);
    EXPECT_EQ(parts.versionNumber, c.number) << c.text;
    EXPECT_EQ(parts.detailText, c.detail) << c.text;
    EXPECT_EQ(parts.dashFlag, c.dash) << c.text;
  }
}

TEST(MtpText, IsPfdFirmwareIgnoresCase) {
  // The match looks for an F between dashes in either case; "fx" between dashes and a lone "f" do
  // not count.
  EXPECT_EQ(IsPfdFirmware("Platform: A-1.05-F-EU"), 1);
  EXPECT_EQ(IsPfdFirmware("1.05-f-eu"), 1);
  EXPECT_EQ(IsPfdFirmware("1.05-fx-eu"), 0);
  EXPECT_EQ(IsPfdFirmware("f"), 0);
}

TEST(MtpText, ListsPlayerByItsIds) {
  // Entries read as 0x-prefixed vendor and product ids joined by an underscore, optionally with a
  // suffix, and they match the path without regard to case.
  const std::vector<std::string> list = {"0x4102_0x2101", "0X4102_0X1113_EU"};
  EXPECT_TRUE(ListsPlayer("\\\\?\\usb#vid_4102&pid_1113#0001", list));
  EXPECT_TRUE(ListsPlayer("\\\\?\\USB#VID_4102&PID_2101#9", list));
  EXPECT_FALSE(ListsPlayer("\\\\?\\usb#vid_04e8&pid_6860#R58M", list));
  EXPECT_FALSE(ListsPlayer("vid_4102&pid_1113", list));                 // no "#": never
  EXPECT_FALSE(ListsPlayer("\\\\?\\usb#vid_4102#0001", {"0x4102_0x"}));   // no product: never
  EXPECT_FALSE(ListsPlayer("\\\\?\\usb#vid_4102&pid_1113#0001", {}));
}
