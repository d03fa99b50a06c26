#include "shell/Autopilot.h"

#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "platform/HostFolders.h"
#include "shell/Messages.h"
#include "shell/QtUiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardPage.h"

namespace {

constexpr int kForwardButtons[] = {IDC_NEXT, IDC_UPDATE, IDC_MODE_UPDATE, IDC_FINISH, IDC_CLOSE};
constexpr int kAutopilotPauseMs = 400;

void PressForward(CWizardPage* page) {
  for (int id : kForwardButtons)
    if (QPushButton* b = page->Button(id); b && b->isVisible() && b->isEnabled()) {
      std::printf("press: %s\n", b->text().toUtf8().constData());
      std::fflush(stdout);
      page->ClickButton(id);
      return;
    }
}

void AfterPage(CUpdaterHostDlg& host, CWizardPage& page, const std::string& snapshot) {
  static bool snapped = false;
  if (!snapshot.empty() && !snapped) {
    snapped = true;
    QTimer::singleShot(300, &page, [&host, &page, snapshot] {
      const bool saved = page.grab().save(QString::fromStdString(snapshot), "PNG");
      std::printf("%s: %s\n", saved ? "snapshot" : "snapshot failed", snapshot.c_str());
      std::fflush(stdout);
      host.CloseRequest();
    });
    return;
  }
  if (!AutopilotOn()) return;
  std::printf("page %d: %s\n", page.DialogId(), page.title.text.c_str());
  std::fflush(stdout);
  if (page.isInfoWindow) return;
  QTimer::singleShot(kAutopilotPauseMs, &page, [&host, &page] {
    if (host.GetCurrentPage() == &page) PressForward(&page);
  });
}

}  // namespace

void InstallDemoHooks(CUpdaterHostDlg& host) {
  const std::string snapshot = Setting("CORVAN_SNAPSHOT", "");
  if (snapshot.empty() && !AutopilotOn()) return;
  host.afterPageShown = [&host, snapshot](CWizardPage& page) { AfterPage(host, page, snapshot); };
  if (auto fetch = host.fetchHeadCatalogue)
    host.fetchHeadCatalogue = [fetch](CUpdaterHostDlg& h) {
      fetch(h);
      std::printf("head catalogue: %zu sections\n", h.Context().catalogueSections.size());
      std::fflush(stdout);
    };
}
