#pragma once
#include "shell/UiPort.h"

class CUpdaterHostDlg;

// The wizard's screen for the logic: message boxes owned by the current page,
// asked on the user-interface thread whichever thread calls.
class CQtUiPort : public IUiPort {
 public:
  explicit CQtUiPort(CUpdaterHostDlg& host) : host_(host) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
  void ShowWarning(int stringId, const std::string& code) override;
  bool ShowPage(int dialogId) override;
  void PostToPage(int dialogId, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void CloseHost() override;
  std::string AskRegion(int dialogId) override;
  // With the autopilot: CORVAN_AUTOPILOT_PACKAGE.
  std::string AskPackageFile() override;

 private:
  CUpdaterHostDlg& host_;
};

// CORVAN_AUTOPILOT=1: questions take their default answer.
bool AutopilotOn();
// The warning text: string + "\n\nID = " + the code in upper case.
std::string WarningText(const std::string& text, const std::string& code);
