#pragma once
#include "shell/WizardPage.h"

// The pages between the found player and the end of an update: the choice
// pages, the pages of the running work and the outcome pages.

// Shared navigation of the update pages.
class CUpdatePage : public CWizardPage {
 public:
  using CWizardPage::CWizardPage;

 protected:
  void ShowByVerdict();            // 110 newer, else 109
  void BackToDevice();             // 105 when the catalogue matched, else 104
  void CancelAtOnce();             // page 114 without asking
  void StartPackage(int recovery); // the download page with Update/Reinstall (0) or Recovery (1)
};

class CFoundDevicePage : public CUpdatePage {
 public:
  explicit CFoundDevicePage(CUpdaterHostDlg& host);
  void PreparePage() override;
  void GoOn();   // Next without the battery check
};

#include "update/DownloadPage.h"   // CDownloadPage, for the page list
#include "update/FormatPage.h"     // CFormatPage, CFormatWarningPage, for the page list
#include "update/ChoicePages.h"    // CNewFirmwarePage, CUpToDatePage, for the page list
#include "update/InstallPage.h"    // CInstallPage, for the page list
#include "update/ManualPages.h"    // CManualUpdatePage, CManualConfirmPage, for the page list
#include "update/OutcomePages.h"   // CFailurePage, CNoSpacePage, CConnectionRequiredPage, for the page list
