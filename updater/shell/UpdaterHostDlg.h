#pragma once
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/SideFiles.h"
#include "platform/Platform.h"
#include "shell/AppServices.h"
#include "shell/PictureSlide.h"
#include "shell/UpdateContext.h"
#include "shell/WizardServices.h"

class CWizardPage;
class CUpdaterHostDlg;
class IUiPort;

// Makes the page of a dialog id; null for an id the program has no page for.
using PageFactory = std::function<std::unique_ptr<CWizardPage>(int dialogId, CUpdaterHostDlg& host)>;

// The invisible host of the wizard: owns the update record and the twenty
// pages, shows exactly one page at a time, and ends the run on a close request.
class CUpdaterHostDlg : public QWidget {
 public:
  CUpdaterHostDlg(PlatformContext& platform, int osKind, PageFactory factory, WizardServices services = {});
  ~CUpdaterHostDlg() override;

  // Host start, the Welcome page, and the run until the close request.
  int RunModal();
  // The device objects and notices of the services, then each page's initialisation; RunModal starts so.
  void PrepareRun();
  void CloseRequest();   // the window-close request (posted)
  bool Ending() const { return ending_; }

  int ShowPage(CWizardPage* page);
  CWizardPage* GetCurrentPage() const { return currentPage_; }
  CWizardPage* GetPreviousPage() const { return previousPage_; }
  CWizardPage* Page(int dialogId) const;
  const std::vector<CWizardPage*>& Pages() const { return pages_; }
  void BackToDevicePage();
  void ShowWarning(int stringId, const std::string& code);
  int SetDeviceMatched(int flag);

  // The reset moments that reach beyond the record.
  void ResetAfterCatalogueFailure();
  void ResetAfterRemoval();

  // Repaints the current page; callable from any thread.
  void RepaintCurrentPage();
  // The picture panel's slides: the fetched player picture in; on removal the player's picture out.
  void SlideInPlayerPicture();
  void SlideOutPlayerPicture(const std::string& path);
  // A picture already in the cache folder, for the manual update's confirmation page.
  void SlideInCachedPicture(const std::string& path);
  const CPictureSlide& Slide() const { return slide_; }
  CSideFileFetcher& SideFiles() { return sideFiles_; }

  UpdateContext& Context() { return ctx_; }
  QImage& BackBuffer() { return backBuffer_; }
  IUiPort& Ui() { return *ui_; }
  PlatformContext& Platform() { return platform_; }
  const std::string& Title() const { return title_; }
  int OsKind() const { return osKind_; }

  const WizardServices& Services() const { return services_; }

 protected:
  void timerEvent(QTimerEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void CreatePages();
  void PrepaintFirstPage();
  void ShowFirstPage();
  void OnSideFileArrived(int kind);   // on the fetching worker
  QImage PlayerPicture(const std::string& path) const;   // null when it does not decode
  QImage WaitingPicture(const CWizardPage* page) const;  // "CONNECTING" on the connect page, else "DEFAULT"

  UpdateContext ctx_;
  QImage backBuffer_;
  std::vector<CWizardPage*> pages_;
  CWizardPage* currentPage_ = nullptr;
  CWizardPage* previousPage_ = nullptr;
  std::vector<std::unique_ptr<CWizardPage>> ownedPages_;
  PlatformContext& platform_;
  int osKind_;
  PageFactory factory_;
  WizardServices services_;
  std::unique_ptr<IUiPort> ui_;
  CSideFileFetcher sideFiles_;
  CPictureSlide slide_;
  std::string title_;
  CLauncherExchange launcherExchange_;
  int launcherTimer_ = 0;
  bool ending_ = false;
  QRect lastPlace_;
};
