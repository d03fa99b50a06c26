#pragma once

class CUpdaterHostDlg;

// The update decision for the recognised player: fetches the head
// catalogue, checks the updater's expiry, finds the player's section and
// writes the offered firmware, mode changes and cross-platform update into
// the context record. Runs on the user-interface thread and shows its own
// warnings. userRequest 1: the user asked (Next, Update, Reinstall); 0:
// recognition runs it by itself. 1 success, 0 failure.
int CheckCatalogue(CUpdaterHostDlg& host, int userRequest);
