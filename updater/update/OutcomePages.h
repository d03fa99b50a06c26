#pragma once
#include "update/UpdatePages.h"

struct UpdateContext;

// Link row of the failure page by language.
int FailureLinkRow(const std::string& languageCode);

// The installation failed (112): "Retry" installs again, "Finish" ends.
class CFailurePage : public CUpdatePage {
 public:
  explicit CFailurePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// The player has no room for the package (137).
class CNoSpacePage : public CUpdatePage {
 public:
  explicit CNoSpacePage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// The server cannot be reached (138).
class CConnectionRequiredPage : public CUpdatePage {
 public:
  explicit CConnectionRequiredPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};
