#pragma once
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardPage.h"

// The wizard's pages by dialog id.
std::unique_ptr<CWizardPage> CreateWizardPage(int dialogId, CUpdaterHostDlg& host);

class CBulkPlayer;

// The program's pages: as above, with the connect page given recognition's services.
PageFactory MakePageFactory(CBulkPlayer& bulk, int& legacyDirectMode);
// The program's services: the device objects and notices, the head catalogue,
// recognition and the catalogue routine.
WizardServices ProgramServices(PlatformContext& platform, CBulkPlayer& bulk, int& legacyDirectMode);
