#include "device/RecognitionHost.h"

#include <QPushButton>

#include "device/AccessNotice.h"
#include "shell/Messages.h"
#include "shell/ShellPages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardPage.h"

namespace {

RecognitionPorts PortsOf(CRecognitionServices& s) {
  return RecognitionPorts{s.host.Platform(), s.host.Ui(), s.host.OsKind(), s.bulk, s.legacyDirectMode};
}

// The K50 connection steps, owned by the connect page; shown once at a time.
void ShowK50Steps(CUpdaterHostDlg& host) {
  QWidget* owner = host.Page(IDD_CONNECT);
  if (!owner) owner = host.GetCurrentPage();
  if (owner)
    for (QObject* child : owner->children())
      if (child->objectName() == "dialog134" && static_cast<QWidget*>(child)->isVisible()) return;
  {
    CK50StepsDlg steps(owner);
    steps.exec();
  }
  if (CWizardPage* cancelled = host.Page(IDD_CANCELLED))
    host.ShowPage(cancelled);
  else
    host.CloseRequest();
}

// A player the user may not open would otherwise pass for no player at all.
void TellRefusedPlayers(CUpdaterHostDlg& host) {
  if (const std::string text = NoAccessMessage(host.Platform()); !text.empty())
    host.Ui().MessageBox(text, LoadString(IDS_WARNING_CAPTION), MB_OK | MB_ICONWARNING);
}

}  // namespace

int FindPlayerDrive(CRecognitionServices& s, std::string& product) {
  RecognitionPorts ports = PortsOf(s);
  return FindPlayerDrive(ports, s.host.Context(), product);
}

void IdentifyDrivePlayer(CRecognitionServices& s) {
  RecognitionPorts ports = PortsOf(s);
  IdentifyDrivePlayer(ports, s.host.Context());
}

void RecognisePlayer(CRecognitionServices& s) {
  CUpdaterHostDlg& host = s.host;
  UpdateContext& ctx = host.Context();
  if (ctx.catalogueSections.empty() && host.Services().fetchHeadCatalogue) host.Services().fetchHeadCatalogue(host);
  RecognitionPorts ports = PortsOf(s);
  const RecognitionResult result = IdentifyPlayer(ports, ctx);
  if (result == RecognitionResult::NotFound) TellRefusedPlayers(host);
  if (result != RecognitionResult::Found) return;
  if (IsK50InMtpMode(ctx.deviceKey)) ShowK50Steps(host);
  // A manual update reads the package's own information: the server, perhaps
  // out of reach, must not take the player's identity away.
  if (CWizardPage* manual = host.Page(IDD_MANUAL_UPDATE); manual && host.GetCurrentPage() == manual) return;

  const int found = host.Services().checkCatalogue ? host.Services().checkCatalogue(host, false) : 0;
  if (found == 1) {
    if (CWizardPage* page = host.Page(IDD_FOUND_DEVICE))
      if (QPushButton* next = page->Button(IDC_NEXT)) next->setEnabled(true);
    host.SetDeviceMatched(1);
  } else {
    host.ResetAfterCatalogueFailure();
    host.ShowPage(host.Page(IDD_WELCOME));
  }
}
