#pragma once

class CUpdaterHostDlg;

// The catalogue routine for the wizard: its screen, its side-file fetcher,
// and the connect page's move on to 105. 1 success, 0 failure.
int CheckCatalogue(CUpdaterHostDlg& host, int userRequest);
// The head catalogue and its section list, as the host's start and recognition fetch it.
void FetchAndListCatalogue(CUpdaterHostDlg& host);
