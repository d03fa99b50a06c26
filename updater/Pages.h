#pragma once
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardPage.h"

// The wizard's pages by dialog id.
std::unique_ptr<CWizardPage> CreateWizardPage(int dialogId, CUpdaterHostDlg& host);

class CBulkPlayer;

// The program's pages: as above, with the connect page given recognition's services.
PageFactory MakePageFactory(CBulkPlayer& bulk, int& legacyDirectMode);
// Welcome's recognition hook and the connect page's window initialisation;
// call once the host's MTP and legacy objects exist.
void WireRecognition(CUpdaterHostDlg& host, CBulkPlayer& bulk, int& legacyDirectMode);
