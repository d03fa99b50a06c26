#pragma once
#include "shell/WizardPage.h"

// The pages between the found player and the end of an update: the choice
// pages, the pages of the running work and the outcome pages.

// Shared navigation of the update pages.
class CUpdatePage : public CWizardPage {
 public:
  using CWizardPage::CWizardPage;

 protected:
  void ShowByVerdict();            // 110 newer, 109 same, Welcome otherwise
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

class CDownloadPage : public CUpdatePage {
 public:
  explicit CDownloadPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CFormatPage : public CUpdatePage {
 public:
  explicit CFormatPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CInstallPage : public CUpdatePage {
 public:
  explicit CInstallPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CUpToDatePage : public CUpdatePage {
 public:
  explicit CUpToDatePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CNewFirmwarePage : public CUpdatePage {
 public:
  explicit CNewFirmwarePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CFailurePage : public CUpdatePage {
 public:
  explicit CFailurePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CFormatWarningPage : public CUpdatePage {
 public:
  explicit CFormatWarningPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CManualUpdatePage : public CUpdatePage {
 public:
  explicit CManualUpdatePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CManualConfirmPage : public CUpdatePage {
 public:
  explicit CManualConfirmPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CNoSpacePage : public CUpdatePage {
 public:
  explicit CNoSpacePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CConnectionRequiredPage : public CUpdatePage {
 public:
  explicit CConnectionRequiredPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};
