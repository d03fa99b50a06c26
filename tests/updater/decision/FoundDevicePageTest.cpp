// The found-device page: rows by language, button 1007 with its note and
// link by the operation offered and the catalogue's button state.
#include <QPushButton>

#include "DecisionHarness.h"
#include "shell/Messages.h"
#include "shell/StringTable.h"
#include "shell/WizardPage.h"
#include "update/FoundDevicePage.h"

namespace decision {
namespace {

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
  for (const Case& c : cases) {
    StartWorld("", c.osKind);
    Ctx().modelName = "Corvan A20";
    Ctx().operationKind = c.operation;
    Ctx().crossButtonState = c.buttonState;
    CWizardPage* page = host->Page(IDD_FOUND_DEVICE);
    ASSERT_NE(page, nullptr);
    page->PreparePage();
    const std::string what = std::to_string(c.operation) + "/" + std::to_string(c.buttonState);
    QPushButton* button = page->Button(IDC_MODE_CHANGE);
    EXPECT_EQ(!button->isHidden(), c.shown) << what;
    EXPECT_EQ(button->isEnabled(), c.enabled) << what;
    if (c.caption) { EXPECT_EQ(button->text().toStdString(), LoadString(c.caption)) << what; }
    EXPECT_EQ(page->note.shown != 0, c.noteId != 0) << what;
    if (c.noteId) { EXPECT_EQ(page->note.text, LoadString(c.noteId)) << what; }
    if (c.linkId) { EXPECT_EQ(page->link.text, LoadString(c.linkId)) << what; }
    const FoundDeviceRows rows = FoundDevicePageRows(LoadString(247), c.operation);
    EXPECT_EQ(page->body.row, rows.body) << what;
    if (c.noteId) { EXPECT_EQ(page->note.row, rows.note) << what; }
    EXPECT_EQ(page->title.text, LoadString(108));
  }
}

}  // namespace
}  // namespace decision
