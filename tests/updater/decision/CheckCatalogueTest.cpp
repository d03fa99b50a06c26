// CheckCatalogue against catalogues served by nginx: fetch and room check,
// expiry, the section name of each player family, the firmware checks, mode
// changes and cross-platform updates.
#include "DecisionHarness.h"
#include "catalogue/CatalogueHost.h"
#include "shell/StringTable.h"

namespace decision {
namespace {

// Powers of two passed to Identity as the player kind. The expiry test passes 3, the first two
// combined.
constexpr int kMtp = 1, kMsc = 2, kPfd = 4;
// 2^30 bytes. Measured sizes appear in MiB, so a total of 8 * kGigabyte becomes memorySize "8192".
constexpr std::uint64_t kGigabyte = 1024ull * 1024 * 1024;

// Builds the expected warning text: the loaded string, a blank line, then "ID = " and the code.
std::string Warning(int id, const std::string& code) { return LoadString(id) + "\n\nID = " + code; }

// Builds a property-file section with CR LF line endings.
std::string Property(const std::string& section, const std::string& entries) {
  return "[" + section + "]\r\n" + entries;
}

// ---- fetch, room check, network

TEST_F(DecisionTest, NoPlayerMeansNoFetch) {
  // An empty world string means no player is attached, so the check fails before any fetch and
  // shows nothing.
  StartWorld("");
  Answerer answers;
  EXPECT_EQ(CheckCatalogue(*host, 1), 0);
  EXPECT_TRUE(Ctx().headCataloguePath.empty());
  EXPECT_TRUE(answers.texts.empty());
}

TEST_F(DecisionTest, RoomForTheCatalogueOnAMassStoragePlayer) {
  // 8 GiB total, more than 32 bits of free bytes where room is plenty.
  struct Case {
    std::uint64_t freeBytes;
    std::vector<std::string> texts;
    bool saved;
  } cases[] = {
      {10, {Warning(167, "CORVAN_A20")}, false},   // smaller than the catalogue: before any lookup
      {0, {}, false},                              // no figure: failure without a message
      {5 * kGigabyte, {Warning(148, "CORVAN_A20_ENG_UMS_EU")}, true},   // room enough: the lookup runs
  };
  Serve("msc_catalogue.inf");
  for (const Case& c : cases) {
    // Each case builds a fresh world with the same 8 GiB total and its own free-byte figure.
    StartWorld(Volume(8 * kGigabyte, c.freeBytes));
    // The property file gives no SPACE, so memorySize comes from the measured total.
    PutPlayerFile("/SYSTEM/version.inf", Property("A20_SYSTEM", "LANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = EU\r\n"));
    Identity(kMsc, "Corvan_A20");
    Answerer answers;
    CheckCatalogue(*host, 1);
    EXPECT_EQ(answers.texts, c.texts) << c.freeBytes;
    EXPECT_EQ(!Ctx().headCataloguePath.empty(), c.saved) << c.freeBytes;
    EXPECT_EQ(Ctx().memorySize, "8192") << c.freeBytes;   // measured when no SPACE is given
  }
}

TEST_F(DecisionTest, NetworkErrorAndMissingCatalogue) {
  StartWorld(Volume(kGigabyte, kGigabyte));
  Identity(kMsc, "Corvan_a20");
  {
    // Port 1 refuses the connection. The result is the 169 warning with networkAvailable set to 0.
    testutil::ScopedEnv unreachable("CORVAN_WEB_SERVER", "http://127.0.0.1:1");
    Answerer answers;
    EXPECT_EQ(CheckCatalogue(*host, 1), 0);
    EXPECT_EQ(answers.texts, std::vector<std::string>{Warning(169, "CORVAN_A20")});
    EXPECT_EQ(Ctx().networkAvailable, 0);
  }
  Answerer answers;   // nothing served at this test's address: no file, no message
  EXPECT_EQ(CheckCatalogue(*host, 1), 0);
  EXPECT_TRUE(answers.texts.empty());
  // The server answers, so networkAvailable returns to 1 even though no catalogue is found.
  EXPECT_EQ(Ctx().networkAvailable, 1);
}

// ---- expiry

TEST_F(DecisionTest, ExpiredUpdaterOpensTheExpiryReadme) {
  struct Case {
    const char* list;
    std::string opened;
  } cases[] = {
      {"1.0.0.0; 2.6.0.0 ;3.0.0.0", "EXPIRED"},                            // a middle item: the address as it stands
      {"1.0.0.0;2.6.0.0;", "expired_" + LoadString(247) + ".txt"},         // the last one: language and extension
  };
  PutWeb("/readme/EXPIRED", "plain");
  PutWeb("/readme/expired_" + LoadString(247) + ".txt", "by language");
  for (const Case& c : cases) {
    Serve(std::string("[ENV]\r\nEXPIRE_VERSION = ") + c.list +
          "\r\nEXPIRE_README = @WEB@/readme/EXPIRED\r\nEXPIRE_README_EXT = .TXT\r\n[Corvan_R10]\r\n");
    StartWorld("");
    Identity(3, "Corvan_R10");
    EXPECT_EQ(CheckCatalogue(*host, 1), 0);
    EXPECT_EQ(Ctx().updaterExpired, 1);
    // The readme is opened asynchronously, so the test waits for it instead of checking at once.
    EXPECT_TRUE(WaitOpened(Cache() + "/" + c.opened)) << c.list;
  }
}

// ---- mass-storage players with a property file

TEST_F(DecisionTest, PropertyFileNamesTheSection) {
  Serve("msc_catalogue.inf");
  PutWeb("/readme/a20_pre_" + LoadString(247) + ".txt", "read me first");
  StartWorld(Volume(kGigabyte, kGigabyte));
  PutPlayerFile("/SYSTEM/version.inf",
                Property("A20_SYSTEM", "VERSION = 1.05 \r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = EU\r\nSPACE = 1024\r\n"));
  Identity(kMsc, "Corvan_A20", "A20");
  Answerer answers;
  ASSERT_EQ(CheckCatalogue(*host, 1), 1);
  const UpdateContext& ctx = Ctx();
  EXPECT_TRUE(answers.texts.empty());
  // The section name is the player name followed by LANGUAGE, MODE, TUNER and SPACE, each joined
  // by an underscore.
  EXPECT_EQ(ctx.infSectionName, "Corvan_A20_ENG_UMS_EU_1024");
  EXPECT_EQ(ctx.currentVersion, "1.05");
  EXPECT_EQ(ctx.newVersion, "1.12");
  // versionVerdict is 2 here, where the player's 1.05 is below 1.12. In FontsSelectTheFontPackage,
  // where the player already has 1.12, it is 1.
  EXPECT_EQ(ctx.versionVerdict, 2);
  EXPECT_EQ(ctx.firmwareUrl, Web() + "/fw/a20.zip");
  EXPECT_EQ(ctx.burnKeyRequired, 1);   // until 1.20: minors 20 and 5
  EXPECT_EQ(ctx.modelName, "Corvan A20 (1 GB)");
  EXPECT_EQ(ctx.supportMailUrl, "mailto:help@corvan.example");
  EXPECT_EQ(ctx.supportWebUrl, Web() + "/support.html");
  EXPECT_EQ(ctx.recoveryDisabled, 1);
  EXPECT_EQ(ctx.operationKind, 0);
  EXPECT_TRUE(WaitOpened(Cache() + "/a20_pre_" + LoadString(247) + ".txt"));
  // This second page is opened as the web address itself, not as a cached file.
  EXPECT_TRUE(WaitOpened(Web() + "/notice.html"));
}

TEST_F(DecisionTest, MemorySizeIsMatchedAsMeasuredAndAppendedAsThePlayerStatesIt) {
  struct Case {
    std::uint64_t total;
    const char* space;
    const char* section;
  } cases[] = {
      {kGigabyte, "", "Corvan_A20_ENG_UMS_EU_1024"},
      {kGigabyte / 2, "SPACE = 1024\r\n", "Corvan_A20_ENG_UMS_EU"},   // 512 measured: not listed
      {kGigabyte, "SPACE = 2048G\r\n", "Corvan_A20_ENG_UMS_EU_2048G"},
  };
  // Directs the check to read the player's properties at /SYSTEM/version.inf under A20_SYSTEM, and
  // lists 1024 and 2048G as the memory sizes to add to the section name.
  std::string catalogue = "[Corvan_A20]\r\nSET_PROPERTY_FILE_POSITION = /SYSTEM/version.inf\r\n"
                          "SET_PROPERTY_SECTION = A20_SYSTEM\r\nADD_MEMORYSIZE_TO_STRSECTION = 1024;2048G;\r\n";
  // Three sections that differ only in their suffix, so the chosen name alone shows which
  // memory-size rule applied.
  for (const char* suffix : {"", "_1024", "_2048G"})
    catalogue += std::string("[Corvan_A20_ENG_UMS_EU") + suffix + "]\r\nFIRMWARE_VERSION = 1.10\r\n" +
                 "FIRMWARE_LANGUAGE = ENG\r\nFIRMWARE_MODE = UMS\r\nFIRMWARE_TUNER = EU\r\n" +
                 "FIRMWARE_URL = @WEB@/fw/a20.zip\r\n";
  Serve(catalogue);
  for (const Case& c : cases) {
    // Measured 1024 is listed, so case one gets _1024 without any SPACE. In case three the
    // measured 1024 still matches, but the suffix is written as the player states it, 2048G.
    StartWorld(Volume(c.total, c.total));
    PutPlayerFile("/SYSTEM/version.inf",
                  Property("A20_SYSTEM", std::string("VERSION = 1.05\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = EU\r\n") +
                                             c.space));
    Identity(kMsc, "Corvan_A20");
    Answerer answers;
    EXPECT_EQ(CheckCatalogue(*host, 1), 1) << c.section;
    EXPECT_EQ(Ctx().infSectionName, c.section);
  }
}

TEST_F(DecisionTest, FontsSelectTheFontPackage) {
  Serve("msc_catalogue.inf");
  StartWorld(Volume(kGigabyte, kGigabyte));
  PutPlayerFile("/SYSTEM/version.inf",
                Property("A20_SYSTEM", "VERSION = 1.12\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = EU\r\nSPACE = 1024\r\n"));
  Identity(kMsc, "Corvan_A20");
  // Set before the check so that the fonts variant of the firmware address is chosen.
  Ctx().includeFonts = 1;
  Answerer answers;
  ASSERT_EQ(CheckCatalogue(*host, 1), 1);
  EXPECT_EQ(Ctx().firmwareUrl, Web() + "/fw/a20_fonts.zip");
  EXPECT_EQ(Ctx().versionVerdict, 1);
}

TEST_F(DecisionTest, WhatTheCatalogueLacksIsReported) {
  struct Case {
    const char* property;
    std::string text;
    std::uint64_t total = kGigabyte;   // measured 1024: a listed memory size
  } cases[] = {
      {"[OTHER]\r\nVERSION = 1.0\r\n", Warning(148, "CORVAN_A20")},   // no property section
      {"[A20_SYSTEM]\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = EU\r\n",
       Warning(148, "CORVAN_A20_ENG_UMS_EU"), kGigabyte / 2},          // no FIRMWARE_VERSION
      {"[A20_SYSTEM]\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = US\r\nSPACE = 1024\r\n",
       Warning(148, "CORVAN_A20_ENG_UMS_US_1024")},                    // language GER offered
      {"[A20_SYSTEM]\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = JP\r\nSPACE = 1024\r\n",
       Warning(148, "CORVAN_A20_ENG_UMS_JP_1024")},                    // no FIRMWARE_URL
      {"[A20_SYSTEM]\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = kr\r\nSPACE = 1024\r\n",
       LoadString(162) + "\n\nID = Corvan_A20_ENG_UMS_kr_1024"},       // no such section: not upper-cased
  };
  Serve("msc_catalogue.inf");
  for (const Case& c : cases) {
    // Each case uses its own total, which defaults to 1 GiB.
    StartWorld(Volume(c.total, c.total));
    PutPlayerFile("/SYSTEM/version.inf", c.property);
    Identity(kMsc, "Corvan_A20");
    Answerer answers;
    EXPECT_EQ(CheckCatalogue(*host, 1), 0) << c.property;
    EXPECT_EQ(answers.texts, std::vector<std::string>{c.text}) << c.property;
  }
}

TEST_F(DecisionTest, UnknownPlayerGets162WithItsKeyAsItStands) {
  Serve("msc_catalogue.inf");
  StartWorld(Volume(kGigabyte, kGigabyte));
  Identity(kMsc, "Corvan_zz9", "Nothing");
  // Preset to 1 to show that an unmatched player resets it.
  Ctx().catalogueMatched = 1;
  Answerer answers;
  EXPECT_EQ(CheckCatalogue(*host, 1), 0);
  // The key appears exactly as identified, not upper-cased, unlike the 148 and 167 warnings.
  EXPECT_EQ(answers.texts, std::vector<std::string>{LoadString(162) + "\n\nID = Corvan_zz9"});
  EXPECT_EQ(Ctx().catalogueMatched, 0);
}

// ---- the K50 family: version, language and mode from the firmware file

TEST_F(DecisionTest, K50FirmwareFileAndStepByStep) {
  struct Case {
    const char* text;   // at offset 585
    const char* version;
    const char* section;
  } cases[] = {
      {"1.32-KOR-MT", "1.32", "Corvan_K50_KOR_MT"},         // nothing newer than 1.32 among the steps
      {"1.00-KOR-MT", "1.00", "Corvan_K50_KOR_MT_1.20"},    // 1.10 and 1.20 qualify: the later wins
      {"1.25-KOR-MT-xyz", "1.25", "Corvan_K50_KOR_MT_1.30"},       // only the last item is newer
      {"\"1.25\"-KOR-MT", "1.25", "Corvan_K50_KOR_MT_1.30"},
  };
  Serve("msc_catalogue.inf");
  for (const Case& c : cases) {
    StartWorld(Volume(kGigabyte, kGigabyte));
    std::string field = c.text;
    // The field is padded with NULs to 15 bytes, with 585 filler bytes before it and "tail" after,
    // so the read must stop at the field's end.
    field.resize(15, '\0');
    PutPlayerFile("/SYSTEM/k50main.mi4", std::string(585, 'x') + field + "tail");
    Identity(kMsc, "Corvan_K50");
    Answerer answers;
    ASSERT_EQ(CheckCatalogue(*host, 1), 1) << c.section;
    // The version is the text before the first dash with any quotes removed. The following items
    // give language and mode, and extra items are ignored.
    EXPECT_EQ(Ctx().currentVersion, c.version);
    EXPECT_EQ(Ctx().infSectionName, c.section);
    EXPECT_EQ(Ctx().versionOnDevice, 1);
    // When the firmware file gives the language, no region dialog is shown.
    EXPECT_TRUE(answers.regionDialogs.empty());
  }
}

TEST_F(DecisionTest, K50WithoutFirmwareFileAsksTheRegion) {
  Serve("msc_catalogue.inf");
  StartWorld(Volume(kGigabyte, kGigabyte));
  Identity(kMsc, "Corvan_K50");
  Answerer answers("1001");   // Europe
  ASSERT_EQ(CheckCatalogue(*host, 1), 1);
  // With no firmware file, a region dialog is shown once, and its answer chooses the language.
  EXPECT_EQ(answers.regionDialogs, std::vector<std::string>{"135"});
  EXPECT_EQ(Ctx().infSectionName, "Corvan_K50_FRE_MT_1.20");   // nothing known: "0.0" takes the step
  EXPECT_EQ(Ctx().firmwareMode, "MT");
}

// ---- cross-platform update of a mass-storage player

TEST_F(DecisionTest, CrossPlatformByListAndByRange) {
  struct Case {
    const char* space;
    const char* burn;
    int operation;
    std::string crossUrl;
  } cases[] = {
      {"2048", "1", 1, "/fw/a30_cross.zip"},       // listed size, no burn key needed
      {"4096", "0", 1, "/fw/a30_cross_burn.zip"},
      {"10000", "1", 1, "/fw/a30_cross.zip"},      // not listed, inside 8000~17000
      {"512", "1", 0, ""},
  };
  Serve("msc_catalogue.inf");
  for (const Case& c : cases) {
    StartWorld(Volume(kGigabyte, kGigabyte));
    PutPlayerFile("/SYSTEM/version.inf", Property("A30_SYSTEM", std::string("LANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = US\r\n") +
                                                                    "SPACE = " + c.space + "\r\nBURN = " + c.burn + "\r\n"));
    Identity(kMsc, "Corvan_A30");
    Answerer answers;
    ASSERT_EQ(CheckCatalogue(*host, 1), 1) << c.space;
    EXPECT_EQ(Ctx().operationKind, c.operation) << c.space;
    // targetMode is 2 only when a cross-platform operation is chosen, and 0 when none is.
    EXPECT_EQ(Ctx().targetMode, c.operation ? 2 : 0) << c.space;
    EXPECT_EQ(Ctx().crossUrl, c.crossUrl.empty() ? "" : Web() + c.crossUrl) << c.space;
    EXPECT_EQ(Ctx().crossButtonState, 2);
    EXPECT_EQ(Ctx().currentVersion, "0.0");   // the property file gives no version
  }
}

// ---- MTP players

std::string MtpPlayer(const std::string& product) {
  // A world fragment for one MTP player whose product id is spliced into the device path. The
  // total of 1073741824 bytes is 1 GiB, which the J40 test expects as memorySize "1024".
  return R"("mtpPlayers": [{"id": "p", "canonicalName": "\\\\?\\usb#vid_4102&pid_)" + product +
         R"(#0001", "name": "P", "modelName": "M", "firmwareVersion": "1.00", "storageFolder": "mtp", "totalBytes": 1073741824,
              "freeBytes": 536870912}])";
}

TEST_F(DecisionTest, J40BoughtInEurope) {
  Serve("mtp_catalogue.inf");
  StartWorld(MtpPlayer("1113"));
  Identity(kMtp, "0x4102_0x1113");
  // Sections and version are preset as the earlier recognition steps would leave them, so the
  // check goes straight to the decision.
  Ctx().catalogueSections = {"[0x4102_0x1113]"};
  Ctx().currentVersion = "2.00";
  PutWeb("/readme/J40_post", "after");
  Answerer answers("1001");
  ASSERT_EQ(CheckCatalogue(*host, 1), 1);
  EXPECT_EQ(answers.regionDialogs, std::vector<std::string>{"136"});
  EXPECT_EQ(Ctx().infSectionName, "0x4102_0x1113_FRE");
  EXPECT_EQ(Ctx().memorySize, "1024");
  EXPECT_EQ(Ctx().isPmc, 1);
  EXPECT_EQ(Ctx().modelName, "Corvan J40 EU");
  // Read-me by firmware language, none known: the address as it stands.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ctx().postReadmePath.get() == Cache() + "\\J40_post"; }, kWaitMs));
}

TEST_F(DecisionTest, MtpDecisionWaitsForTheUserWhenRecognitionRunsIt) {
  Serve("mtp_catalogue.inf");
  StartWorld(MtpPlayer("1113"));
  Identity(kMtp, "0x4102_0x1113");
  Ctx().catalogueSections = {"[0x4102_0x1113]"};
  Answerer answers;
  // With 0 the check still returns 1, but it neither asks for a region nor picks a section.
  EXPECT_EQ(CheckCatalogue(*host, 0), 1);
  EXPECT_TRUE(answers.regionDialogs.empty());
  EXPECT_TRUE(Ctx().infSectionName.empty());
}

TEST_F(DecisionTest, MtpPlayerWithoutRoomForTheCatalogue) {
  struct Case {
    const char* what;
    const char* faults;
    const char* product;
  } cases[] = {
      {"full", "", "1113"},
      {"sizes cannot be read", R"("sizes-fail")", "1113"},
      {"player not found", "", "1114"},
  };
  Serve("mtp_catalogue.inf");
  for (const Case& c : cases) {
    // Every case has free bytes of 0. The cases differ in the sizes fault and in product 1114,
    // which does not match the identified 1113.
    StartWorld(std::string(R"("mtpPlayers": [{"id": "p", "canonicalName": "\\\\?\\usb#vid_4102&pid_)") + c.product +
               R"(#0001", "name": "P", "modelName": "M", "firmwareVersion": "1.0", "storageFolder": "mtp",
                  "totalBytes": 1048576, "freeBytes": 0, "faults": [)" + c.faults + "]}]");
    Identity(kMtp, "0x4102_0x1113");
    Ctx().catalogueSections = {"[0x4102_0x1113]"};
    Answerer answers;
    EXPECT_EQ(CheckCatalogue(*host, 1), 0) << c.what;
    // All three cases end in the same 167 warning with the upper-cased key.
    EXPECT_EQ(answers.texts, std::vector<std::string>{Warning(167, "0X4102_0X1113")}) << c.what;
  }
}

TEST_F(DecisionTest, ModeChangesFillVersionsAndAddresses) {
  struct Case {
    int kind;
    int msc, mtp, pfd;
  } cases[] = {{kMtp, 1, 0, 1}, {kPfd, 1, 0, 0}};   // pfd->mtp has no _TOMTP section
  Serve("mtp_catalogue.inf");
  for (const Case& c : cases) {
    StartWorld(MtpPlayer("1220"));
    Identity(c.kind, "0x4102_0x1220");
    // Both kinds use product 1220; only the available mode switches and the pfd version differ
    // between them.
    Ctx().catalogueSections = {"[0x4102_0x1220]"};
    Answerer answers;
    ASSERT_EQ(CheckCatalogue(*host, 1), 1);
    const UpdateContext& ctx = Ctx();
    EXPECT_EQ(ctx.infSectionName, "0x4102_0x1220_EU");   // DEFAULT_EXTRAINFO
    EXPECT_EQ(std::vector<int>({ctx.canSwitchToMsc, ctx.canSwitchToMtp, ctx.canSwitchToPfd}),
              std::vector<int>({c.msc, c.mtp, c.pfd}));
    EXPECT_EQ(ctx.mscVersion, "3.01");
    EXPECT_EQ(ctx.toMscUrl, Web() + "/fw/z30_msc.zip");
    EXPECT_EQ(ctx.pfdVersion, c.pfd ? "3.03" : "");
    EXPECT_EQ(ctx.operationKind, 2);   // a mode change is offered
    EXPECT_TRUE(Opened().empty());   // the notice page is a file: address
  }
}

TEST_F(DecisionTest, MtpCrossPlatformByMeasuredRange) {
  Serve("mtp_catalogue.inf");
  StartWorld(MtpPlayer("1330"));
  Identity(kMtp, "0x4102_0x1330");
  Ctx().catalogueSections = {"[0x4102_0x1330]"};
  Answerer answers;
  ASSERT_EQ(CheckCatalogue(*host, 1), 1);
  EXPECT_EQ(Ctx().infSectionName, "0x4102_0x1330_");   // "_" even without a region
  EXPECT_EQ(Ctx().operationKind, 1);
  // For an MTP player the cross-platform target mode is 1, where the mass-storage cases above use
  // 2.
  EXPECT_EQ(Ctx().targetMode, 1);
  EXPECT_EQ(Ctx().crossUrl, Web() + "/fw/m1_cross.zip");
}

}  // namespace
}  // namespace decision
