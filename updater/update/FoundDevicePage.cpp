// CFoundDevicePage::PreparePage: the found player, and on WinXP the offer of
// a cross-platform update or a firmware mode change under button 1007.
#include "platform/AsciiText.h"
#include "update/FoundDevicePage.h"

#include <QPushButton>
#include <cctype>

#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"
#include "update/UpdatePages.h"
#include "shell/UpdateContext.h"

namespace {

// The operating-system kind that `host_.OsKind()` reports for WinXP; the offer under button 1007
// is shown only when the two are equal.
constexpr int kWinXP = 5;
constexpr int kButtonDisabled = 1;
constexpr int kButtonHidden = 2;

// The body, note and link rows for one interface language: `plain` is used for every operation
// except a mode change.
struct LanguageRows {
  const char* code;
  FoundDeviceRows plain;    // operationKind 0 or 1
  FoundDeviceRows change;   // operationKind 2
};

// The table is searched in order with SameText. For example, "eng" with a mode change gives body
// 5, note 10 and link 14, and a plain update gives 5, 10 and 13.
constexpr LanguageRows kRows[] = {
    {"kor", {6, 12, 16}, {5, 11, 16}}, {"jpn", {5, 10, 14}, {5, 10, 15}}, {"eng", {5, 10, 13}, {5, 10, 14}},
    {"rus", {5, 11, 16}, {5, 11, 16}}, {"por", {5, 11, 16}, {5, 11, 16}}, {"ger", {5, 11, 16}, {5, 11, 17}},
    {"fre", {5, 11, 15}, {5, 11, 16}}, {"spn", {5, 10, 13}, {5, 11, 16}},
};
// The rows for any language code that is not in `kRows`.
constexpr FoundDeviceRows kOtherRows{5, 10, 13};

struct Offer {
  int noteId;
  int linkId;
  int captionId;
};
constexpr Offer kCrossOffer{IDS_CROSS_NOTE, IDS_CROSS_LINK, IDS_BTN_MODE_CHANGE};
constexpr Offer kModeOffer{IDS_MODE_CHANGE_NOTE, IDS_MODE_SELECT_LINK, IDS_BTN_CHANGE_FIRMWARE};

}  // namespace

// A cross-platform update gets the plain rows. Only `kModeChange` selects `change`.
FoundDeviceRows FoundDevicePageRows(const std::string& languageCode, int operationKind) {
  for (const LanguageRows& rows : kRows)
    if (SameText(languageCode, rows.code)) return operationKind == kModeChange ? rows.change : rows.plain;
  return kOtherRows;
}

void CFoundDevicePage::PreparePage() {
  const UpdateContext& ctx = Ctx();
  const FoundDeviceRows rows = FoundDevicePageRows(LoadString(IDS_LANGUAGE_CODE), ctx.operationKind);
  title.Set(LoadString(IDS_FOUND_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_FOUND_BODY), kWhite, rows.body);
  // Both lines start hidden. The offer below is the only step that sets them again.
  note.shown = link.shown = 0;
  SetFieldText(IDC_FIELD_DEVICE, LoadString(IDS_LABEL_DEVICE) + ctx.modelName);
  QPushButton* button = Button(IDC_MODE_CHANGE);
  // Without the button the page ends here, after the device field, and note and link stay hidden.
  if (button == nullptr) return;
  // Visibility and enabling are reset on each preparation, so a state from an earlier visit does
  // not carry over.
  button->setVisible(false);
  button->setEnabled(true);
  if (host_.OsKind() != kWinXP) return;
  if (ctx.operationKind == kCrossUpdate || ctx.operationKind == kModeChange) {
    const Offer& offer = ctx.operationKind == kCrossUpdate ? kCrossOffer : kModeOffer;
    button->setText(QString::fromStdString(LoadString(offer.captionId)));
    button->setVisible(true);
    note.Set(LoadString(offer.noteId), kYellow, rows.note);
    link.Set(LoadString(offer.linkId), kYellow, rows.link);
  }
  // These checks come after the offer, so a hidden or disabled state in the record overrides a
  // button the offer has just shown.
  if (ctx.crossButtonState == kButtonHidden) button->setVisible(false);
  if (ctx.crossButtonState == kButtonDisabled) button->setEnabled(false);
}
