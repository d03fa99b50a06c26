#include "device/ConnectPage.h"

#include "shell/Messages.h"
#include "shell/ShellPages.h"
#include "shell/UpdaterHostDlg.h"

CConnectPage::CConnectPage(CUpdaterHostDlg& host) : CWizardPage(IDD_CONNECT, host) {
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) { ShowInfoWindow(host_, K50ConnectionStepsWindow()); });
}

void CConnectPage::PreparePage() { SetStandardTexts(105, 106, 134, 107); }
