#pragma once
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardPage.h"

// The wizard's pages by dialog id.
std::unique_ptr<CWizardPage> CreateWizardPage(int dialogId, CUpdaterHostDlg& host);
