/*
 * Implements the UI port on Qt. Questions, page switches and file or region prompts run their
 * widget work through RunOnUiThread and hand results back through captured locals. With the
 * autopilot on, message boxes and the package prompt never touch the UI: they print what was asked
 * and return a fixed answer, so unattended runs do not block.
 */
#include "shell/QtUiPort.h"

#include <QMessageBox>
#include <cstdio>

#include "catalogue/RegionDialogs.h"
#include "shell/PackageFileDialog.h"
#include "platform/AsciiText.h"
#include "platform/HostFolders.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "shell/WizardPage.h"

// The autopilot is on only when the setting is exactly "1"; unset means off.
bool AutopilotOn() { return Setting("CORVAN_AUTOPILOT", "0") == "1"; }

std::string WarningText(const std::string& text, const std::string& code) {
  if (code.empty()) return text;
  // Code "e12" appends a blank line and "ID = E12"; an empty code leaves the text as it is.
  return text + "\n\nID = " + Upper(code);
}

int CQtUiPort::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
  // The low four bits of style choose the button set and the next four the icon. Any set but
  // Yes/No shows a single OK button.
  const bool yesNo = (style & 0xF) == MB_YESNO;
  if (AutopilotOn()) {
    std::printf("question: %s -> %s\n", text.c_str(), yesNo ? "Yes" : "OK");
    std::fflush(stdout);
    // The autopilot answers Yes to yes/no questions and OK to everything else.
    return yesNo ? IDYES : IDOK;
  }
  int answer = IDOK;
  RunOnUiThread([&] {
    QMessageBox box(host_.GetCurrentPage());
    box.setWindowTitle(QString::fromStdString(caption.empty() ? host_.Title() : caption));
    box.setText(QString::fromStdString(text));
    box.setIcon((style & 0xF0) == MB_ICONWARNING ? QMessageBox::Warning : QMessageBox::Information);
    box.setStandardButtons(yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    const int result = box.exec();
    // Any result other than Yes or No, such as closing the box, counts as OK.
    answer = result == QMessageBox::Yes ? IDYES : result == QMessageBox::No ? IDNO : IDOK;
  });
  return answer;
}

void CQtUiPort::ShowWarning(int stringId, const std::string& code) {
  MessageBox(WarningText(LoadString(stringId), code), LoadString(IDS_WARNING_CAPTION), MB_OK | MB_ICONWARNING);
}

bool CQtUiPort::ShowPage(int dialogId) {
  int result = 0;
  RunOnUiThread([&] { result = host_.ShowPage(host_.Page(dialogId)); });
  return result != 0;
}

void CQtUiPort::PostToPage(int dialogId, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  // Posts the message and returns without waiting for the page to handle it.
  PostWizardMessage(host_.Page(dialogId), message, wParam, lParam);
}

void CQtUiPort::CloseHost() { host_.CloseRequest(); }

std::string CQtUiPort::AskRegion(int dialogId) {
  std::string answer;
  RunOnUiThread([&] {
    // Any dialog id other than the K50 region page asks the J40 question.
    if (dialogId != IDD_K50_REGION) {
      answer = AskJ40Region(host_.GetCurrentPage());
      return;
    }
    // Owned by the connect page, which closes it when it is hidden.
    QWidget* owner = host_.Page(IDD_CONNECT);
    answer = AskK50Region(owner ? owner : host_.GetCurrentPage());
  });
  return answer;
}

std::string CQtUiPort::AskPackageFile() {
  if (AutopilotOn()) {
    // The path comes from a setting instead of a dialog; when unset it is empty, the same result
    // as a cancelled dialog.
    const std::string path = Setting("CORVAN_AUTOPILOT_PACKAGE", "");
    std::printf("open: %s\n", path.c_str());
    std::fflush(stdout);
    return path;
  }
  std::string answer;
  RunOnUiThread([&] { answer = AskPackageFileDialog(host_.GetCurrentPage()).toStdString(); });
  return answer;
}
