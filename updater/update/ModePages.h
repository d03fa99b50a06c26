#pragma once
#include "update/UpdatePages.h"

// The pages of a firmware mode change.

// Pages 140 and 142: a risk statement that must be ticked before "Next >".
class CModeWarningPage : public CUpdatePage {
 public:
  explicit CModeWarningPage(CUpdaterHostDlg& host, int dialogId = 140);
  void PreparePage() override;

 protected:
  void OnCheckItem(int index) override;
};

class CPfdWarningPage : public CModeWarningPage {
 public:
  explicit CPfdWarningPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CModeConfirmPage : public CUpdatePage {
 public:
  explicit CModeConfirmPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

class CModeSelectPage : public CUpdatePage {
 public:
  explicit CModeSelectPage(CUpdaterHostDlg& host);
  void PreparePage() override;

 protected:
  void OnCheckItem(int index) override;
};
