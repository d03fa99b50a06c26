// The update record and its reset moments.
#include <gtest/gtest.h>

#include "shell/UpdateContext.h"

namespace {

// Defaults the record falls back to. Each reset test compares supportMailUrl against the first of
// them, so a reset restores the mail link to this value rather than clearing it.
const ContextDefaults kDefaults{"mailto:help@corvan.example", "http://web.example/support", "http://web.example/mtp"};

// Every group of the record set to something other than its reset value.
void FillEverything(UpdateContext& c) {
  c.drivePath = "/media/player";
  c.batteryLevel = 3;
  c.identified = 1;
  c.modelName = "K50";
  c.currentVersion = "1.20";
  c.firmwareMode = "MTP";
  // The chained assignment gives all four fields the kMtpPlayer value, so each one is non-zero
  // before a reset clears it.
  c.devicePresent = c.catalogueMatched = c.includeFonts = c.deviceKind = kMtpPlayer;
  c.supportMailUrl = "mailto:other@example";
  c.mscVersion = "1.30";
  c.toMscUrl = "http://x/msc";
  c.toMtpUrl = "http://x/mtp";
  c.toPfdUrl = "http://x/pfd";
  c.catalogueSections = {"[K50]", "[J40]"};
  c.localPackagePath = "/home/u/fw.zip";
  c.newVersion = "1.40";
  c.crossVersion = "1.35";
  c.firmwareUrl = "http://x/fw.zip";
  c.versionVerdict = kVersionNewer;
  c.postReadmePath = "/tmp/post.txt";
  c.readmePath = "/tmp/readme.txt";
}

TEST(UpdateContext, FreshRecord) {
  UpdateContext c(kDefaults);
  EXPECT_EQ(c.currentVersion, "0.0");
  EXPECT_EQ(c.batteryLevel, -1);
  EXPECT_EQ(c.networkAvailable, 1);
  EXPECT_EQ(c.supportMailUrl, kDefaults.supportMailUrl);
  // A fresh record is expected to reserve room for at least 500 catalogue sections before any are
  // read.
  EXPECT_GE(c.catalogueSections.capacity(), 500u);
}

TEST(UpdateContext, CatalogueResetKeepsModeUrlsCrossVersionAndSections) {
  UpdateContext c(kDefaults);
  FillEverything(c);
  // Dropping the spare capacity first makes the capacity check below prove that
  // ResetCatalogueState reserves room again, not just that the constructor did.
  c.catalogueSections.shrink_to_fit();
  c.ResetCatalogueState();
  EXPECT_EQ(c.devicePresent, 0);
  EXPECT_EQ(c.catalogueMatched, 0);
  EXPECT_EQ(c.mscVersion, "");
  EXPECT_EQ(c.supportMailUrl, kDefaults.supportMailUrl);
  EXPECT_EQ(c.toMscUrl, "http://x/msc");
  EXPECT_EQ(c.toMtpUrl, "http://x/mtp");
  EXPECT_EQ(c.toPfdUrl, "http://x/pfd");
  EXPECT_EQ(c.crossVersion, "1.35");
  EXPECT_EQ(c.catalogueSections, (std::vector<std::string>{"[K50]", "[J40]"}));
  EXPECT_GE(c.catalogueSections.capacity(), 500u);
}

TEST(UpdateContext, FirmwareChoiceResetKeepsCrossVersion) {
  UpdateContext c(kDefaults);
  FillEverything(c);
  c.ResetFirmwareChoice();
  EXPECT_EQ(c.newVersion, "");
  EXPECT_EQ(c.firmwareUrl, "");
  EXPECT_EQ(c.versionVerdict, 0);
  EXPECT_TRUE(c.readmePath.empty());
  EXPECT_EQ(c.crossVersion, "1.35");
}

// OnPlayerRemoved covers the identity, catalogue and choice groups in one call. Of the filled
// values, only drivePath and the catalogue sections are asserted to stay.
TEST(UpdateContext, PlayerRemovedClearsEverythingOfThePlayerAtOnce) {
  UpdateContext c(kDefaults);
  FillEverything(c);
  c.OnPlayerRemoved();
  // identity
  EXPECT_EQ(c.batteryLevel, -1);
  EXPECT_EQ(c.identified, 0);
  EXPECT_EQ(c.modelName, "");
  // The version goes back to "0.0", the same as a fresh record, not to an empty string.
  EXPECT_EQ(c.currentVersion, "0.0");
  EXPECT_EQ(c.firmwareMode, "");
  // catalogue state
  EXPECT_EQ(c.devicePresent, 0);
  EXPECT_EQ(c.catalogueMatched, 0);
  EXPECT_EQ(c.includeFonts, 0);
  EXPECT_EQ(c.mscVersion, "");
  EXPECT_EQ(c.supportMailUrl, kDefaults.supportMailUrl);
  // choice
  EXPECT_EQ(c.newVersion, "");
  EXPECT_EQ(c.versionVerdict, 0);
  EXPECT_TRUE(c.postReadmePath.empty());
  EXPECT_TRUE(c.readmePath.empty());
  EXPECT_EQ(c.localPackagePath, "");
  // kept
  EXPECT_EQ(c.catalogueSections, (std::vector<std::string>{"[K50]", "[J40]"}));
  EXPECT_EQ(c.drivePath, "/media/player");
}

}  // namespace
