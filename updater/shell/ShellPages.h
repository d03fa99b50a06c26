#pragma once
#include <string>

#include "shell/WizardPage.h"

// The pages of the wizard's start and end, and its information windows.

class CWelcomePage : public CWizardPage {
 public:
  explicit CWelcomePage(CUpdaterHostDlg& host);
  void PreparePage() override;
  void OnNext();
};

class CCompletionPage : public CWizardPage {
 public:
  explicit CCompletionPage(CUpdaterHostDlg& host);
  void PreparePage() override;
  void OnCancelRequest() override;   // closing this page never asks
  std::string InstalledVersionText() const;
};

class CCancelledPage : public CWizardPage {
 public:
  explicit CCancelledPage(CUpdaterHostDlg& host);
  void PreparePage() override;
};

// A modal window with a picture at its top left, one text and "Close".
class CInfoWindow : public CWizardPage {
 public:
  struct Content {
    std::string caption;
    std::string text;
    int width = 0;
    int height = 0;
    std::string pictureType;
    int pictureId = 0;
    std::string linkText;     // optional link under the text
    std::string linkAddress;
    int linkRow = 0;
    bool closeButton = true;  // false: the close box alone closes it
  };
  CInfoWindow(CUpdaterHostDlg& host, QWidget* owner, Content content);
  void PreparePage() override;

 private:
  Content content_;
};

// Opens an information window modally over the current page.
void ShowInfoWindow(CUpdaterHostDlg& host, const CInfoWindow::Content& content);
CInfoWindow::Content WhatIsFirmwareWindow();
CInfoWindow::Content K50ConnectionStepsWindow();
// The window that explains the firmware modes: `textId` 255 (MTP and MSC(UMS)) or 289 (with MTP(PFD)).
CInfoWindow::Content ModesInfoWindow(int textId, const std::string& languageCode, const std::string& mtpInfoUrl);

// The window with the connection steps of a K50 in mass-storage mode.
class CK50StepsDlg : public QDialog {
 public:
  explicit CK50StepsDlg(QWidget* owner);

 protected:
  void paintEvent(QPaintEvent*) override;
};
