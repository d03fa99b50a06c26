/*
 * Holds the end pages of an update: installation failure, no room on the player, and no server
 * connection. Each page fills its title and body from the string table and wires its buttons to
 * the page each one leads to. The failure page also shows a support-mail link on a row chosen by
 * language, and can show the device summary.
 */
#include "update/OutcomePages.h"

#include "platform/AsciiText.h"
#include "shell/AppServices.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdateContext.h"
#include "shell/UpdaterHostDlg.h"
#include "update/DownloadPage.h"
#include "update/InstallWorker.h"

// The code is lowercased before comparing, so "JPN" gives 12 like "jpn". "cht" and "chs" give 11,
// and every other code, including an empty one, gives 13.
int FailureLinkRow(const std::string& languageCode) {
  const std::string code = Lower(languageCode);
  if (code == "jpn") return 12;
  if (code == "cht" || code == "chs") return 11;
  return 13;
}

// ---- Failure (112)

CFailurePage::CFailurePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_FAILURE, host) {
  // Retry goes straight back to the install page rather than to the download page.
  OnCommand(IDC_RETRY, [this] { Show(IDD_INSTALL); });
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) {
    OpenCatalogueAddress(*host_.Platform().shell, Ctx().supportMailUrl);
  });
}

void CFailurePage::PreparePage() {
  title.Set(LoadString(IDS_FAILURE_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_FAILURE_BODY), kWhite, 8);
  note.shown = 0;
  link.Set(LoadString(IDS_SUPPORT_MAIL), kYellow, FailureLinkRow(LoadString(IDS_LANGUAGE_CODE)));
  ShowDeviceSummary(*this, Ctx());
}

// ---- Not enough space (137)

CNoSpacePage::CNoSpacePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_NO_SPACE, host) {
  // Retry returns to the download page; Back and Cancel leave through the shared page helpers.
  OnCommand(IDC_RETRY, [this] { Show(IDD_DOWNLOAD); });
  OnCommand(IDC_BACK, [this] { BackToDevice(); });
  OnCommand(IDC_CANCEL, [this] { CancelAtOnce(); });
}

void CNoSpacePage::PreparePage() {
  title.Set(LoadString(IDS_NO_ROOM_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_NO_ROOM_BODY), kWhite, 10);
  note.shown = link.shown = 0;
  ShowDeviceSummary(*this, Ctx());
}

// ---- Connection required (138)

CConnectionRequiredPage::CConnectionRequiredPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_CONNECTION_REQUIRED, host) {
  OnCommand(IDC_HOME, [this] { Show(IDD_WELCOME); });
  OnCommand(IDC_CANCEL, [this] { CancelAtOnce(); });
}

void CConnectionRequiredPage::PreparePage() {
  title.Set(LoadString(IDS_CONNECTION_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_CONNECTION_BODY), kWhite, 8);
  note.shown = link.shown = 0;
}
