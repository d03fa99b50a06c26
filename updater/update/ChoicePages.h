#pragma once
#include <string>

#include "update/UpdatePages.h"

struct ChoiceRows {
  int body;
  int note;
};
// Rows of the choice pages by language.
ChoiceRows NewFirmwareRows(const std::string& languageCode);
ChoiceRows UpToDateRows(const std::string& languageCode);

// What both choice pages share: the button rules and the hand-over to the download page.
class CChoicePage : public CUpdatePage {
 public:
  CChoicePage(int dialogId, int firstButton, CUpdaterHostDlg& host);

 protected:
  void PrepareButtons();
  void OnFirstButton();
  void OnRecovery();

 private:
  void DisableActions();
  void HandOver();
  int firstButton_;
};

// Newer firmware exists (110): "Update" or "Recovery".
class CNewFirmwarePage : public CChoicePage {
 public:
  explicit CNewFirmwarePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// The player is up to date (109): "Reinstall" or "Recovery".
class CUpToDatePage : public CChoicePage {
 public:
  explicit CUpToDatePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};
