#pragma once
#include <optional>
#include <string>

#include "update/UpdatePages.h"

// The manual update: the package the user downloaded by hand (115), and what
// it offers the player (116).
class CManualUpdatePage : public CUpdatePage {
 public:
  explicit CManualUpdatePage(CUpdaterHostDlg& host);
  void PreparePage() override;
  int StartWork() override;   // recognises a player not yet known
  void OpenPackage(const std::string& path);   // what picking `path` in the open-file question does

  std::string productImageUrl;   // the accepted package's picture of the player
};

class CManualConfirmPage : public CUpdatePage {
 public:
  explicit CManualConfirmPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// Where the download link sits over the blank gap of the note, by language;
// none: the page's usual link row.
struct LinkPlace {
  int left = 0, top = 0;
};
std::optional<LinkPlace> ManualLinkPlace(const std::string& languageCode);
