// The pages of a mode change and of the cross-platform update: what each
// shows, how the statement gates "Next >", and where each button leads.
#include "PageHarness.h"
#include "shell/InfoField.h"
#include "shell/ShellPages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"

namespace install {
namespace {

// Clicks a check item where the page drew it.
void ClickCheck(CWizardPage* page, int index) {
  page->grab();   // paints, which places the click rectangles
  // Clicks at the centre of the item's click rectangle, which only exists after the paint.
  QTest::mouseClick(page, Qt::LeftButton, {}, page->checks[index].clickRect.center());
}

// Only the modes the catalogue allows are shown, each at its fixed row, and Next waits for a
// choice. The choice then sets the target mode and the next page.
TEST_F(PageTest, ModeSelectionOffersOnlyTheCatalogueModes) {
  StartWorld();
  struct Case {
    int msc, mtp, pfd;
    int choose;            // the check item clicked
    TargetMode target;
    int next;              // the page "Next >" shows
  } cases[] = {
      {0, 1, 0, 1, kTargetMtp, IDD_MODE_WARNING},   // a single option, at row 10
      {1, 0, 1, 0, kTargetMsc, IDD_MODE_WARNING},
      {1, 0, 1, 2, kTargetPfd, IDD_PFD_WARNING},
  };
  for (const Case& c : cases) {
    Ctx().deviceKind = kMtpPlayer;
    Ctx().operationKind = kModeChange;
    Ctx().canSwitchToMsc = c.msc, Ctx().canSwitchToMtp = c.mtp, Ctx().canSwitchToPfd = c.pfd;
    CWizardPage* page = Page(IDD_MODE_SELECT);
    host->ShowPage(page);
    // Each item's shown flag follows its switch, in the order MSC, MTP, PFD.
    const int offered[] = {c.msc, c.mtp, c.pfd};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(page->checks[i].shown, offered[i]) << i;
      // Rows stay fixed at 8, 10 and 12 whether or not the items are shown.
      EXPECT_EQ(page->checks[i].row, 8 + 2 * i) << i;
    }
    // Next stays disabled until an option is chosen.
    EXPECT_FALSE(page->Button(IDC_NEXT)->isEnabled());
    ClickCheck(page, c.choose);
    ClickCheck(page, c.choose);   // a selected option stays selected
    ASSERT_TRUE(page->Button(IDC_NEXT)->isEnabled()) << c.choose;
    page->ClickButton(IDC_NEXT);
    // Choosing PFD leads to its own warning page; the other modes share one.
    EXPECT_EQ(Ctx().targetMode, c.target);
    EXPECT_EQ(host->GetCurrentPage(), Page(c.next)) << c.choose;
  }
}

// Each warning shows the body for its target, and its statement check, at row 16 and unchecked,
// toggles Next.
TEST_F(PageTest, WarningNamesTheTargetAndTheStatementGatesNext) {
  StartWorld();
  struct Case {
    DeviceKind kind;
    OperationKind operation;
    TargetMode target;
    int page, bodyId;
  } cases[] = {
      {kMassStoragePlayer, kCrossUpdate, kTargetMtp, IDD_MODE_WARNING, IDS_TO_MTP_BODY},
      {kMtpPlayer, kCrossUpdate, kTargetMsc, IDD_MODE_WARNING, IDS_TO_MSC_BODY},
      {kPfdPlayer, kModeChange, kTargetMtp, IDD_MODE_WARNING, IDS_TO_MTP_BODY},   // not "to MSC(UMS)"
      {kMtpPlayer, kModeChange, kTargetPfd, IDD_PFD_WARNING, IDS_PFD_WARNING_BODY},
  };
  for (const Case& c : cases) {
    Ctx().deviceKind = c.kind, Ctx().operationKind = c.operation, Ctx().targetMode = c.target;
    CWizardPage* page = Page(c.page);
    host->ShowPage(page);
    // Label for failure messages: the page id and the device kind.
    const std::string what = std::to_string(c.page) + " kind " + std::to_string(c.kind);
    EXPECT_EQ(page->body.text, LoadString(c.bodyId)) << what;
    EXPECT_EQ(page->checks[0].row, 16) << what;
    EXPECT_FALSE(page->checks[0].checked) << what;
    EXPECT_FALSE(page->Button(IDC_NEXT)->isEnabled()) << what;
    // Each click toggles the statement: checked enables Next and unchecked disables it. The third
    // click checks it again before Next.
    ClickCheck(page, 0);
    EXPECT_TRUE(page->Button(IDC_NEXT)->isEnabled()) << what;
    ClickCheck(page, 0);
    EXPECT_FALSE(page->Button(IDC_NEXT)->isEnabled()) << what;
    ClickCheck(page, 0);
    page->ClickButton(IDC_NEXT);
    ASSERT_EQ(host->GetCurrentPage(), Page(IDD_MODE_CONFIRM)) << what;
    // "< Back" returns through the warning the user came by.
    Page(IDD_MODE_CONFIRM)->ClickButton(IDC_BACK);
    EXPECT_EQ(host->GetCurrentPage(), page) << what;
  }
}

// On both warnings and on the confirmation, Cancel goes straight to the cancelled page with no
// box. Only the selection asks IDS_CANCEL_QUESTION first.
TEST_F(PageTest, CancelLeavesAtOnceExceptOnTheSelection) {
  StartWorld();
  Ctx().deviceKind = kMtpPlayer, Ctx().operationKind = kModeChange, Ctx().targetMode = kTargetMsc;
  for (int id : {IDD_MODE_WARNING, IDD_PFD_WARNING, IDD_MODE_CONFIRM}) {
    host->ShowPage(Page(id));
    answerer.texts.clear();
    Page(id)->ClickButton(IDC_CANCEL);
    EXPECT_EQ(host->GetCurrentPage(), Page(IDD_CANCELLED)) << id;
    EXPECT_TRUE(answerer.texts.empty()) << id;
  }
  host->ShowPage(Page(IDD_MODE_SELECT));
  answerer.texts.clear();
  Page(IDD_MODE_SELECT)->ClickButton(IDC_CANCEL);
  EXPECT_EQ(answerer.texts, std::vector<std::string>{LoadString(IDS_CANCEL_QUESTION)});
}

// For a mass-storage player, the confirmation shows the current version with the MSC label, the
// new MTP version with the MTP label, and the data-deleted note. The mode-update button sets
// Recovery and goes to the download page.
TEST_F(PageTest, ConfirmationSummarisesTheChangeAndFormatsThePlayer) {
  StartWorld();
  UpdateContext& ctx = Ctx();
  ctx.modelName = "Corvan Z30", ctx.currentVersion = "3.02";
  ctx.deviceKind = kMassStoragePlayer, ctx.operationKind = kModeChange, ctx.targetMode = kTargetMtp;
  ctx.mtpVersion = "3.05";
  CWizardPage* page = Page(IDD_MODE_CONFIRM);
  host->ShowPage(page);
  EXPECT_EQ(page->Field(IDC_FIELD_CURRENT)->text().toStdString(),
            LoadString(IDS_LABEL_CURRENT) + "v3.02 " + LoadString(IDS_TARGET_MSC));
  EXPECT_EQ(page->Field(IDC_FIELD_NEW)->text().toStdString(),
            LoadString(IDS_LABEL_NEW) + "v3.05 " + LoadString(IDS_TARGET_MTP));
  EXPECT_EQ(page->note.text, LoadString(IDS_DATA_DELETED_NOTE));
  EXPECT_EQ(page->note.row, 15);
  // recoveryChosen is cleared first so the click is what sets it.
  ctx.recoveryChosen = 0;
  page->ClickButton(IDC_MODE_UPDATE);
  EXPECT_EQ(ctx.recoveryChosen, 1);
  EXPECT_EQ(host->GetCurrentPage(), Page(IDD_DOWNLOAD));
}

// The link row depends on both the text and the language code, and the unknown code "xyz" still
// gets rows. The modes content keeps the same text, link and no close button in every case.
TEST(ModesInfoWindow, LinkRowByTextAndLanguage) {
  struct Case {
    const char* code;
    int mtp, modes;
  } cases[] = {{"eng", 15, 17}, {"RUS", 19, 17}, {"chs", 13, 14}, {"xyz", 14, 18}};
  for (const Case& c : cases) {
    const CInfoWindow::Content mtp = ModesInfoWindow(IDS_MTP_INFO, c.code, "http://x/mtp");
    const CInfoWindow::Content modes = ModesInfoWindow(IDS_MODES_INFO, c.code, "http://x/mtp");
    EXPECT_EQ(mtp.linkRow, c.mtp) << c.code;
    EXPECT_EQ(modes.linkRow, c.modes) << c.code;
    EXPECT_EQ(modes.text, LoadString(IDS_MODES_INFO));
    EXPECT_EQ(modes.linkText, "http://x/mtp");
    EXPECT_EQ(modes.linkAddress, "http://x/mtp");
    EXPECT_FALSE(modes.closeButton);
  }
}

}  // namespace
}  // namespace install
