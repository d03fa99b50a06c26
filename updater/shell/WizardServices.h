#pragma once
#include <functional>

class CUpdaterHostDlg;
class CWizardPage;

// What the wizard host reaches beyond its pages: built once by the program
// (tests build their own) and handed to the host. An empty member does nothing.
struct WizardServices {
  std::function<void(CUpdaterHostDlg&)> prepareHost;          // device objects and notices, before the run
  std::function<void(CUpdaterHostDlg&)> fetchHeadCatalogue;   // the head catalogue and its sections
  std::function<void(CUpdaterHostDlg&)> recognisePlayer;
  std::function<int(CUpdaterHostDlg&, bool userRequest)> checkCatalogue;   // 1: firmware found
  std::function<void(CUpdaterHostDlg&, CWizardPage&)> afterPageShown;   // the autopilot and snapshots
};
