// The choice pages' button rules and rows, and the texts and rows of the
// failure, no-space and connection pages.
#include <QCheckBox>

#include "PageHarness.h"
#include "shell/InfoField.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "update/ChoicePages.h"
#include "update/OutcomePages.h"

namespace install {
namespace {

// For each case, the context flags are set and the page is prepared; then the page's first button,
// the recovery button and the fonts box must match the table.
TEST_F(PageTest, ChoicePagesButtonRules) {
  StartWorld();
  struct Case {
    int page, firstButton;
    int isPmc, manualPackage, deviceKind, recoveryDisabled, reinstallDisabled;
    bool firstOn, recoveryOn, fontsShown;
  } cases[] = {
      {IDD_NEW_FIRMWARE, IDC_UPDATE, 0, 0, 2, 0, 0, true, true, false},
      {IDD_NEW_FIRMWARE, IDC_UPDATE, 1, 0, 1, 0, 0, true, false, true},    // PMC online: fonts offered
      {IDD_UP_TO_DATE, IDC_REINSTALL, 1, 0, 1, 0, 0, true, false, true},
      {IDD_UP_TO_DATE, IDC_REINSTALL, 1, 1, 1, 0, 0, true, false, false},  // PMC with a manual package
      {IDD_UP_TO_DATE, IDC_REINSTALL, 0, 0, 3, 0, 0, true, false, false},  // legacy player
      {IDD_NEW_FIRMWARE, IDC_UPDATE, 0, 0, 2, 1, 1, false, false, false},  // catalogue disables both
      {IDD_UP_TO_DATE, IDC_REINSTALL, 0, 0, 2, 0, 1, false, true, false},
  };
  for (const Case& c : cases) {
    UpdateContext& ctx = Ctx();
    ctx.isPmc = c.isPmc, ctx.manualPackage = c.manualPackage, ctx.deviceKind = DeviceKind(c.deviceKind);
    ctx.recoveryDisabled = c.recoveryDisabled, ctx.reinstallDisabled = c.reinstallDisabled;
    // Both flags start at 1, so the checks at the end of each case show that PreparePage clears
    // recoveryChosen every time and includeFonts for PMC players.
    ctx.recoveryChosen = 1;
    ctx.includeFonts = 1;
    CWizardPage* page = Page(c.page);
    // Checking the box beforehand shows that preparing the page unchecks it whenever it is shown.
    if (page->IncludeFontsBox()) page->IncludeFontsBox()->setChecked(true);
    page->PreparePage();
    // Labels failures with the page, the PMC flag, the kind and both disabled flags.
    const std::string what = std::to_string(c.page) + " pmc " + std::to_string(c.isPmc) + " kind " +
                             std::to_string(c.deviceKind) + " disabled " + std::to_string(c.recoveryDisabled) +
                             std::to_string(c.reinstallDisabled);
    EXPECT_EQ(page->Button(c.firstButton)->isEnabled(), c.firstOn) << what;
    EXPECT_EQ(page->Button(IDC_RECOVERY)->isEnabled(), c.recoveryOn) << what;
    // The box comes with the page's template; page 110's may not carry one.
    if (QCheckBox* box = page->IncludeFontsBox()) {
      EXPECT_EQ(!box->isHidden(), c.fontsShown) << what;
      if (c.fontsShown) { EXPECT_FALSE(box->isChecked()) << what; }
    }
    EXPECT_EQ(ctx.recoveryChosen, 0) << what;
    if (c.isPmc) { EXPECT_EQ(ctx.includeFonts, 0) << what; }
  }
}

// Toggling the box writes includeFonts straight into the context, on each choice page that has the
// box.
TEST_F(PageTest, FontsBoxIsRecordedOnBothChoicePages) {
  StartWorld();
  Ctx().isPmc = 1;
  for (int id : {IDD_NEW_FIRMWARE, IDD_UP_TO_DATE}) {
    if (Page(id)->IncludeFontsBox() == nullptr) continue;
    Page(id)->PreparePage();
    Page(id)->IncludeFontsBox()->setChecked(true);
    EXPECT_EQ(Ctx().includeFonts, 1) << id;
    Page(id)->IncludeFontsBox()->setChecked(false);
    EXPECT_EQ(Ctx().includeFonts, 0) << id;
  }
}

TEST_F(PageTest, ChoicePageRowsAndTexts) {
  StartWorld();
  Ctx().modelName = "Corvan A20";
  Ctx().currentVersion = "1.20";
  Ctx().newVersion = "1.30-EU";
  CWizardPage* fresh = Page(IDD_NEW_FIRMWARE);
  fresh->PreparePage();
  const ChoiceRows freshRows = NewFirmwareRows(LoadString(IDS_LANGUAGE_CODE));
  EXPECT_EQ(fresh->title.text, LoadString(122));
  EXPECT_EQ(fresh->note.text, LoadString(124));
  EXPECT_EQ(fresh->note.colour, kRed);
  EXPECT_EQ(fresh->body.row, freshRows.body);
  EXPECT_EQ(fresh->note.row, freshRows.note);
  // The new version "1.30-EU" appears after its label as "v1.30", so the part after the dash is
  // dropped.
  EXPECT_EQ(fresh->Field(IDC_FIELD_NEW)->text().toStdString(), LoadString(143) + "v1.30");

  CWizardPage* same = Page(IDD_UP_TO_DATE);
  same->PreparePage();
  EXPECT_EQ(same->title.text, LoadString(119));
  EXPECT_EQ(same->Field(IDC_FIELD_DEVICE)->text().toStdString(), LoadString(141) + "Corvan A20");
  EXPECT_EQ(same->Field(IDC_FIELD_CURRENT)->text().toStdString(), LoadString(142) + "v1.20");
  // The new-firmware page shows all three fields; the up-to-date page hides only the new-version
  // field.
  for (int id : {IDC_FIELD_DEVICE, IDC_FIELD_CURRENT, IDC_FIELD_NEW}) {
    EXPECT_FALSE(fresh->Field(id)->isHidden()) << id;
    EXPECT_EQ(same->Field(id)->isHidden(), id == IDC_FIELD_NEW) << id;
  }

  // Expected body and note rows per language code, for the new-firmware page and then the
  // up-to-date page.
  struct Rows {
    const char* code;
    ChoiceRows fresh, same;
  } table[] = {{"KOR", {9, 13}, {8, 12}}, {"ger", {7, 11}, {7, 12}}, {"chs", {7, 10}, {7, 10}},
               {"fre", {7, 12}, {7, 12}}, {"por", {7, 11}, {7, 11}}};
  for (const Rows& r : table) {
    EXPECT_EQ(NewFirmwareRows(r.code).body, r.fresh.body) << r.code;
    EXPECT_EQ(NewFirmwareRows(r.code).note, r.fresh.note) << r.code;
    EXPECT_EQ(UpToDateRows(r.code).body, r.same.body) << r.code;
    EXPECT_EQ(UpToDateRows(r.code).note, r.same.note) << r.code;
  }
}

// Each outcome page gets its own title and body strings and body row; only the failure page shows
// the link, and only the connection page hides the device summary.
TEST_F(PageTest, OutcomePagesTextsAndRows) {
  StartWorld();
  struct Case {
    int page, titleId, bodyId, bodyRow;
    bool link;
  } cases[] = {{IDD_FAILURE, 128, 129, 8, true}, {IDD_NO_SPACE, 250, 251, 10, false},
               {IDD_CONNECTION_REQUIRED, 253, 254, 8, false}};
  for (const Case& c : cases) {
    CWizardPage* page = Page(c.page);
    page->PreparePage();
    EXPECT_EQ(page->title.text, LoadString(c.titleId)) << c.page;
    EXPECT_EQ(page->body.text, LoadString(c.bodyId)) << c.page;
    EXPECT_EQ(page->body.row, c.bodyRow) << c.page;
    EXPECT_EQ(page->link.shown != 0, c.link) << c.page;
    const bool summary = c.page != IDD_CONNECTION_REQUIRED;
    EXPECT_EQ(page->Field(IDC_FIELD_DEVICE) && !page->Field(IDC_FIELD_DEVICE)->isHidden(), summary) << c.page;
  }
  CWizardPage* failure = Page(IDD_FAILURE);
  EXPECT_EQ(failure->link.text, LoadString(269));
  EXPECT_EQ(failure->link.colour, kYellow);
  // The link row depends on the language code: 12 for "jpn", 11 for "CHT" and "chs", 13 for "eng"
  // and "rus".
  EXPECT_EQ(failure->link.row, FailureLinkRow(LoadString(IDS_LANGUAGE_CODE)));
  for (auto [code, row] : {std::pair{"jpn", 12}, {"CHT", 11}, {"chs", 11}, {"eng", 13}, {"rus", 13}})
    EXPECT_EQ(FailureLinkRow(code), row) << code;
}

TEST_F(PageTest, OutcomePagesButtons) {
  StartWorld();
  // Home on the connection page returns to the welcome page; Cancel on the no-space page goes
  // straight to the cancelled page.
  Page(IDD_CONNECTION_REQUIRED)->ClickButton(IDC_HOME);
  EXPECT_EQ(host->GetCurrentPage(), Page(IDD_WELCOME));
  Page(IDD_NO_SPACE)->ClickButton(IDC_CANCEL);   // no question asked
  EXPECT_EQ(host->GetCurrentPage(), Page(IDD_CANCELLED));
  EXPECT_TRUE(answerer.texts.empty());
}

}  // namespace
}  // namespace install

namespace install {
namespace {

// Recovery on the new-firmware page sets recoveryChosen to 1 and Reinstall on the up-to-date page
// sets it to 0; either way both buttons are disabled and the wizard moves on.
TEST_F(PageTest, ActionButtonsSetRecoveryAndLeadToTheDownload) {
  StartWorld();
  struct Case {
    int page, button, recoveryChosen;
  } cases[] = {{IDD_NEW_FIRMWARE, IDC_RECOVERY, 1}, {IDD_UP_TO_DATE, IDC_REINSTALL, 0}};
  for (const Case& c : cases) {
    host->ShowPage(Page(c.page));
    Page(c.page)->ClickButton(c.button);
    EXPECT_EQ(Ctx().recoveryChosen, c.recoveryChosen) << c.page;
    EXPECT_FALSE(Page(c.page)->Button(c.button)->isEnabled()) << c.page;
    EXPECT_FALSE(Page(c.page)->Button(IDC_RECOVERY)->isEnabled()) << c.page;
    EXPECT_NE(host->GetCurrentPage(), Page(c.page)) << c.page;   // the download step has taken over
  }
}

}  // namespace
}  // namespace install
