#pragma once
#include "update/UpdatePages.h"

// The pages of a firmware mode change and of the cross-platform update.

// The window that explains the modes (139) over the current page: string 255 or 289.
void ShowModesInfo(CUpdaterHostDlg& host, int textId);

// Page 140: the risk statement must be ticked before "Next >".
class CModeWarningPage : public CUpdatePage {
 public:
  explicit CModeWarningPage(CUpdaterHostDlg& host, int dialogId = 140, int infoTextId = 255);
  void PreparePage() override;

 protected:
  void ShowStatement();   // unticked, "Next >" disabled
  void OnCheckItem(int index) override;
};

// Page 142: the same for a change to MTP(PFD).
class CPfdWarningPage : public CModeWarningPage {
 public:
  explicit CPfdWarningPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// Page 141: "Update" formats the player and installs the target's package.
class CModeConfirmPage : public CUpdatePage {
 public:
  explicit CModeConfirmPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// Page 143: one of the offered modes.
class CModeSelectPage : public CUpdatePage {
 public:
  explicit CModeSelectPage(CUpdaterHostDlg& host);
  void PreparePage() override;

 protected:
  void OnCheckItem(int index) override;
};
