// The found-device page: rows by language, button 1007 with its note and
// link by the operation offered and the catalogue's button state.
#include <QPushButton>

#include "DecisionHarness.h"
#include "catalogue/CatalogueHost.h"
#include "device/LegacyPlayer.h"
#include "shell/Messages.h"
#include "shell/StringTable.h"
#include "shell/WizardPage.h"
#include "update/FoundDevicePage.h"

namespace decision {
namespace {

// Each case starts a fresh world on the given OS kind, sets the operation and the catalogue's
// button state, prepares the found-device page and checks button IDC_MODE_CHANGE, the note, the
// link and the row layout. Operation 0 hides the button, button state 1 leaves it shown but
// disabled, state 2 with operation 2 hides it, and OS kind 4 hides it whatever the operation.
TEST_F(DecisionTest, FoundDevicePageOffersByOperation) {
  struct Case {
    int osKind;
    int operation;
    int buttonState;
    bool shown;
    bool enabled;
    int caption, noteId, linkId;
  } cases[] = {
      {5, 0, 0, false, true, 0, 0, 0},       {5, 1, 0, true, true, 278, 241, 263},
      {5, 2, 0, true, true, 295, 296, 288},  {5, 1, 1, true, false, 278, 241, 263},
      {5, 2, 2, false, true, 295, 296, 288}, {4, 1, 0, false, true, 0, 0, 0},   // not WinXP: no offer
  };
  // StartWorld rebuilds the host, so no context value set by an earlier case carries over.
  for (const Case& c : cases) {
    StartWorld("", c.osKind);
    Ctx().modelName = "Corvan A20";
    Ctx().operationKind = OperationKind(c.operation);
    Ctx().crossButtonState = c.buttonState;
    CWizardPage* page = host->Page(IDD_FOUND_DEVICE);
    ASSERT_NE(page, nullptr);
    page->PreparePage();
    // Labels failures as "operation/buttonState", for example "2/2".
    const std::string what = std::to_string(c.operation) + "/" + std::to_string(c.buttonState);
    QPushButton* button = page->Button(IDC_MODE_CHANGE);
    EXPECT_EQ(!button->isHidden(), c.shown) << what;
    EXPECT_EQ(button->isEnabled(), c.enabled) << what;
    // A caption of 0 means the case makes no claim about the button text.
    if (c.caption) { EXPECT_EQ(button->text().toStdString(), LoadString(c.caption)) << what; }
    // The note's visibility follows noteId alone, not the button: in case {5, 2, 2} the button is
    // hidden but note 296 is still expected.
    EXPECT_EQ(page->note.shown != 0, c.noteId != 0) << what;
    if (c.noteId) { EXPECT_EQ(page->note.text, LoadString(c.noteId)) << what; }
    if (c.linkId) { EXPECT_EQ(page->link.text, LoadString(c.linkId)) << what; }
    // The string with id 247 is passed as the language code, so the expected rows are the ones
    // FoundDevicePageRows gives for the table's language and this operation.
    const FoundDeviceRows rows = FoundDevicePageRows(LoadString(247), c.operation);
    EXPECT_EQ(page->body.row, rows.body) << what;
    if (c.noteId) { EXPECT_EQ(page->note.row, rows.note) << what; }
    // The title is string 108 in every case.
    EXPECT_EQ(page->title.text, LoadString(108));
  }
}

// A picture named by the catalogue's PRODUCT_IMAGE_URL is fetched from this test's web folder and
// must appear, pixel for pixel, at the top-left of the found-device page.
TEST_F(DecisionTest, PlayerPictureFromTheCatalogueIsDrawnOnThePlayerPage) {
  const std::string gif = testutil::ReadFile(testutil::SourceDir() + "/tools/demo/content/a20.gif");
  PutWeb("/images/a20.gif", gif);
  Serve("[Corvan_R10]\r\nPRODUCT_IMAGE_URL = @WEB@/images/a20.gif\r\nFIRMWARE_VERSION = 1.10\r\n"
        "FIRMWARE_URL = @WEB@/fw/r10.zip\r\n");
  StartWorld("");
  Identity(3, "Corvan_R10");
  Answerer answers;
  // The answerer clicks away any message box the check raises.
  CheckCatalogue(*host, 1);
  // The path alone is not enough: the wait also needs pictureAnimating to be false, so the grab
  // happens after the picture has settled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Ctx().productPicturePath.empty() && !Ctx().pictureAnimating; }, kWaitMs));

  CWizardPage* page = host->Page(IDD_FOUND_DEVICE);
  host->ShowPage(page);
  // Both images are converted to RGB32, so the comparison depends only on pixel values and not on
  // the stored format.
  const QImage shot = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage expected;
  ASSERT_TRUE(expected.loadFromData(reinterpret_cast<const uchar*>(gif.data()), static_cast<int>(gif.size()), "GIF"));
  expected = expected.convertToFormat(QImage::Format_RGB32);
  // Only a region the size of the GIF is compared, so the page may be larger than the picture.
  EXPECT_EQ(shot.copy(0, 0, expected.width(), expected.height()), expected);
}

// Verdict 2 leads Next to the new-firmware page, while verdicts 1 and 0 lead to the up-to-date
// page. In every case Next also clears the cross-update choice (operation kind and target mode)
// back to 0.
TEST_F(DecisionTest, NextLeadsByVerdictAndStartsTheOwnFirmware) {
  const struct {
    int verdict;
    int page;
  } cases[] = {{2, IDD_NEW_FIRMWARE}, {1, IDD_UP_TO_DATE}, {0, IDD_UP_TO_DATE}};   // 0: older on the server
  for (const auto& c : cases) {
    StartWorld("");
    Ctx().deviceKind = kMassStoragePlayer;
    Ctx().versionVerdict = VersionVerdict(c.verdict);
    Ctx().operationKind = kCrossUpdate;
    Ctx().targetMode = kTargetMsc;
    host->ShowPage(host->Page(IDD_FOUND_DEVICE));
    host->Page(IDD_FOUND_DEVICE)->ClickButton(IDC_NEXT);
    EXPECT_EQ(host->GetCurrentPage()->DialogId(), c.page) << c.verdict;
    EXPECT_EQ(Ctx().operationKind, 0);
    EXPECT_EQ(Ctx().targetMode, 0);
  }
}

// The context still holds battery level 3 from recognition, but the legacy player's callback now
// reports 1. Next must read the battery again, store 1, stay on the found-device page and show
// exactly one message.
TEST_F(DecisionTest, NextRereadsTheBatteryOfALegacyPlayer) {
  StartWorld("");
  Ctx().deviceKind = kLegacyPlayer;
  Ctx().modelName = "Corvan R10";
  Ctx().versionVerdict = kVersionNewer;
  Ctx().batteryLevel = 3;   // as it was at recognition
  Ctx().legacyDevice = std::make_shared<CLegacyPlayer>([] { return 1; });   // run down since
  host->ShowPage(host->Page(IDD_FOUND_DEVICE));
  // Created before the click, so the message box that Next raises is answered.
  Answerer answers;
  host->Page(IDD_FOUND_DEVICE)->ClickButton(IDC_NEXT);
  EXPECT_EQ(Ctx().batteryLevel, 1);
  EXPECT_EQ(host->GetCurrentPage()->DialogId(), IDD_FOUND_DEVICE);
  ASSERT_EQ(answers.texts.size(), 1u);
  // Only the first 30 characters are compared, so whatever follows that prefix of string 285 may
  // differ.
  EXPECT_EQ(answers.texts[0].substr(0, 30), LoadString(285).substr(0, 30));
}

// The PMC section offers the cross package at version 3.00, yet choosing Update must clear the
// cross operation and download the player's own firmware, version 2.00, from the "_" section.
TEST_F(DecisionTest, UpdateOnAPmcPlayerFetchesItsOwnFirmwareNotTheCrossPackage) {
  // Set before StartWorld, which hands the services to the host it builds.
  services.checkCatalogue = [](CUpdaterHostDlg& h, bool userRequest) { return CheckCatalogue(h, userRequest); };
  Serve("[0x4102_0x1330]\r\nISPMC = Yes\r\nSET_CROSS_ALLOWMEMORYRANGE = 900~1100\r\n"
        "[0x4102_0x1330_]\r\nFIRMWARE_VERSION = 2.00\r\nFIRMWARE_URL = @WEB@/fw/own.zip\r\n"
        "[0x4102_0x1330__CROSS]\r\nFIRMWARE_VERSION = 3.00\r\nNO_NEEDBURN_CROSSFILE_URL = @WEB@/fw/cross.zip\r\n");
  // The storage is 1073741824 bytes, that is 1024 megabytes of 1048576 bytes, which lies inside
  // the section's 900~1100 range.
  StartWorld(R"("mtpPlayers": [{"id": "p", "canonicalName": "\\\\?\\usb#vid_4102&pid_1330#0001", "name": "P",
               "modelName": "M", "firmwareVersion": "1.00", "storageFolder": "mtp", "totalBytes": 1073741824,
               "freeBytes": 536870912}])");
  Identity(1, "0x4102_0x1330");
  Ctx().catalogueSections = {"[0x4102_0x1330]"};
  Answerer answers;
  ASSERT_EQ(CheckCatalogue(*host, 1), 1);
  ASSERT_EQ(Ctx().operationKind, 1) << "the catalogue offers the cross-platform update";
  host->ShowPage(host->Page(IDD_FOUND_DEVICE));
  host->Page(IDD_FOUND_DEVICE)->ClickButton(IDC_NEXT);
  ASSERT_EQ(host->GetCurrentPage()->DialogId(), IDD_NEW_FIRMWARE);
  host->Page(IDD_NEW_FIRMWARE)->ClickButton(IDC_UPDATE);
  EXPECT_EQ(host->GetCurrentPage()->DialogId(), IDD_DOWNLOAD);
  EXPECT_EQ(Ctx().operationKind, 0);
  // Web() is the same address that Serve put in place of "@WEB@".
  EXPECT_EQ(Ctx().firmwareUrl, Web() + "/fw/own.zip");
}

}  // namespace
}  // namespace decision
