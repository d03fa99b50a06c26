#pragma once
#include "shell/WizardPage.h"

// Page 104: asks for the player to be connected and receives the device notices.
class CConnectPage : public CWizardPage {
 public:
  explicit CConnectPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};
