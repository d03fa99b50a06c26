// The manual update's pages on the wizard host: what page 115 shows of the
// player, the package picked and read (real zip files), page 116 and where
// "Next >" leads, and the cached picture sliding in.
#include "../package/ZipBuilder.h"
#include "PageHarness.h"
#include "shell/InfoField.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdateContext.h"
#include "update/ManualPages.h"

namespace install {
namespace {

// Builds a firmware.inf with CRLF lines. The deviceKey section points at /SYSTEM/version.inf and
// its A20_SYSTEM section, and a variant section for ENG, UMS and EU carries the given firmware
// version.
std::string Inf(const std::string& version) {
  return "[Corvan_A20]\r\nPRODUCT_IMAGE_URL = http://w/images/a20.gif\r\n"
         "SET_PROPERTY_FILE_POSITION = /SYSTEM/version.inf\r\nSET_PROPERTY_SECTION = A20_SYSTEM\r\n"
         "[Corvan_A20_ENG_UMS_EU]\r\nFIRMWARE_VERSION = " + version +
         "\r\nFIRMWARE_LANGUAGE = ENG\r\nFIRMWARE_MODE = UMS\r\nFIRMWARE_TUNER = EU\r\n";
}

// Each test starts with a known player on E: whose version.inf reports 1.05, ENG, UMS and EU,
// matching the variant section that Inf writes.
class ManualPageTest : public PageTest {
 protected:
  void SetUp() override {
    StartWorld();
    std::filesystem::create_directories(temp / "e/SYSTEM");
    testutil::WriteFile(temp / "e/SYSTEM/version.inf",
                        "[A20_SYSTEM]\r\nVERSION = 1.05\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = EU\r\n");
    Ctx().deviceKind = kMassStoragePlayer;
    Ctx().deviceKey = "Corvan_A20";
    Ctx().modelName = "Corvan A20";
    Ctx().drivePath = "E:";
  }
  // The cast yields null if page 115 is not a CManualUpdatePage.
  CManualUpdatePage* Manual() { return dynamic_cast<CManualUpdatePage*>(Page(IDD_MANUAL_UPDATE)); }
  // Picks a package of firmware `version` on page 115.
  void Pick(const std::string& version, const std::string& name = "Picked.ZIP") {
    const std::string zip = temp / name;
    // The zip holds firmware.inf and one firmware file.
    ASSERT_TRUE(package_test::WriteZip(zip, {{"firmware.inf", Inf(version)}, {"a20sys.mi4", "sys"}}));
    host->ShowPage(Manual());
    // Opening a valid package moves the host on to page 116.
    Manual()->OpenPackage(zip);
  }
};

// Open is enabled only for a non-empty deviceKey, and the current-firmware field is shown only
// when the version is not "0.0". The device field reads the same in every case.
TEST_F(ManualPageTest, PageShowsThePlayerAndOpensOnlyForAKnownPlayer) {
  const struct {
    std::string key, version;
    bool open, currentShown;
  } cases[] = {{"", "0.0", false, false}, {"Corvan_A20", "0.0", true, false}, {"Corvan_A20", "1.05", true, true}};
  for (const auto& c : cases) {
    Ctx().deviceKey = c.key;
    Ctx().currentVersion = c.version;
    CWizardPage* page = Manual();
    host->ShowPage(page);
    EXPECT_EQ(page->Button(IDC_OPEN)->isEnabled(), c.open) << c.key;
    EXPECT_EQ(page->Field(IDC_FIELD_CURRENT)->isVisible(), c.currentShown) << c.version;
    if (c.currentShown) {
      EXPECT_EQ(page->Field(IDC_FIELD_CURRENT)->text().toStdString(), "Current Firmware : v1.05");
    }
    EXPECT_EQ(page->Field(IDC_FIELD_DEVICE)->text().toStdString(), "Your Device : Corvan A20");
  }
  // The download link covers the blank gap of the English note.
  CWizardPage* page = Manual();
  // grab paints the page, which places the note and the link rectangle.
  page->grab();
  EXPECT_EQ(page->note.row, 7);
  EXPECT_EQ(page->linkRect.topLeft(), QPoint(380, 128));
  EXPECT_GT(page->linkRect.width(), 10);
  // The link's place depends on the language code, given here in either letter case; "ger" gets
  // none.
  EXPECT_EQ(ManualLinkPlace("kor")->left, 340);
  EXPECT_EQ(ManualLinkPlace("JPN")->top, 112);
  EXPECT_FALSE(ManualLinkPlace("ger"));
}

TEST_F(ManualPageTest, NextLeadsByTheVerdict) {
  const struct {
    const char* version;
    int next;   // the page "Next >" on 116 shows
  } cases[] = {{"1.12", IDD_NEW_FIRMWARE}, {"1.05", IDD_UP_TO_DATE}, {"0.0", IDD_UP_TO_DATE}, {"1.00", IDD_WELCOME}};
  for (const auto& c : cases) {
    answerer.texts.clear();
    Pick(c.version);
    ASSERT_EQ(host->GetCurrentPage(), Page(IDD_MANUAL_CONFIRM)) << c.version;
    CWizardPage* confirm = Page(IDD_MANUAL_CONFIRM);
    EXPECT_EQ(confirm->Field(IDC_FIELD_CURRENT)->text().toStdString(), "Current Firmware : v1.05");
    EXPECT_EQ(Ctx().manualPackage, 1);
    confirm->ClickButton(IDC_NEXT);
    EXPECT_EQ(host->GetCurrentPage(), Page(c.next)) << c.version;
    // Only a last box equal to IDS_OLD_FIRMWARE counts as warned, and it must appear exactly for
    // the welcome case.
    const bool warned = !answerer.texts.empty() && answerer.texts.back() == LoadString(IDS_OLD_FIRMWARE);
    EXPECT_EQ(warned, c.next == IDD_WELCOME) << c.version;
    // Clears the state the previous pick left before the next case picks again.
    Ctx().ResetCatalogueState();
  }
}

// Text that is not a zip is refused with IDS_PACKAGE_INVALID; the page stays and no package is
// recorded.
TEST_F(ManualPageTest, RefusedPackageStaysOnThePage) {
  testutil::WriteFile(temp / "broken.zip", "not a zip");
  host->ShowPage(Manual());
  Manual()->OpenPackage(temp / "broken.zip");
  EXPECT_EQ(host->GetCurrentPage(), Page(IDD_MANUAL_UPDATE));
  ASSERT_FALSE(answerer.texts.empty());
  EXPECT_EQ(answerer.texts.back(), LoadString(IDS_PACKAGE_INVALID));
  EXPECT_EQ(Ctx().manualPackage, 0);
}

// The package's picture, fetched earlier into the cache folder, slides in on
// 116 and becomes the player's picture only while 116 is still shown.
TEST_F(ManualPageTest, CachedPictureSlidesInForItsPageOnly) {
  std::filesystem::create_directories(CacheHost());
  std::filesystem::copy_file(testutil::SourceDir() + "/tools/demo/content/a20.gif", CacheHost() / "a20.gif");
  // The path in the platform's own form, with a backslash, as the context stores it.
  const std::string picture = platform->CacheFolder() + "\\a20.gif";

  Pick("1.12");
  EXPECT_TRUE(host->Slide().Running());
  // Waits for the slide to end before the context is read.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host->Slide().Running(); }, kWaitMs));
  EXPECT_EQ(Ctx().productPicturePath.get(), picture);

  Ctx().productPicturePath.clear();
  // A second name keeps the new zip apart from the first.
  Pick("1.12", "again.zip");
  EXPECT_TRUE(host->Slide().Running());
  host->ShowPage(Page(IDD_MANUAL_UPDATE));   // Back before the slide ends
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host->Slide().Running(); }, kWaitMs));
  // Leaving 116 before the slide ended leaves the picture unset.
  EXPECT_TRUE(Ctx().productPicturePath.empty());
}

}  // namespace
}  // namespace install
