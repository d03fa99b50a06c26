/*
 * Adapts the catalogue routine to the wizard host: it works out whether the visible current page
 * is the connect page, builds CatalogueServices from the host's platform, UI, OS kind, a notice
 * poster for that page and a fetcher handing side files to the host's side-file list, then runs
 * the services form.
 */
#include "catalogue/CatalogueHost.h"

#include "catalogue/CatalogueCheck.h"
#include "catalogue/CatalogueDecision.h"
#include "catalogue/CatalogueDownload.h"
#include "catalogue/SideFiles.h"
#include "shell/Messages.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "shell/WizardPage.h"

int CheckCatalogue(CUpdaterHostDlg& host, int userRequest) {
  CWizardPage* current = host.GetCurrentPage();
  // No current page counts as not on the connect page.
  const bool onConnectPage = current && current->DialogId() == IDD_CONNECT && current->isVisible();
  CatalogueServices services{host.Platform(), host.Ui(), host.OsKind(), PostsTo(current),
                             [&host](const SideFileFetch& file) { host.SideFiles().Start(file); }};
  return CheckCatalogue(services, host.Context(), userRequest, onConnectPage);
}

void FetchAndListCatalogue(CUpdaterHostDlg& host) { FetchAndListCatalogue(host.Platform(), host.Context()); }
