#pragma once
#include "update/UpdatePages.h"

struct UpdateContext;

// The value fields under a page's texts: the player, its firmware and the
// firmware about to be installed (1011, 1009, 1010); `withNew` 0 fills 1011 and 1009 only.
void ShowDeviceSummary(CWizardPage& page, const UpdateContext& ctx, int withNew = 1);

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
