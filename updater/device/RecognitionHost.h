#pragma once
#include <string>

#include "device/Recognition.h"

class CUpdaterHostDlg;

// What the wizard's recognition reaches beyond the host: the bulk-pipe player
// of the program and the application's legacyDirectMode.
struct CRecognitionServices {
  CUpdaterHostDlg& host;
  CBulkPlayer& bulk;
  int& legacyDirectMode;
};

// The recognition steps on the host's record and screen.
int FindPlayerDrive(CRecognitionServices& s, std::string& product);
void IdentifyDrivePlayer(CRecognitionServices& s);
// The whole recognition, then the catalogue routine (not on the manual-update
// page); its outcome is the record and the page shown.
void RecognisePlayer(CRecognitionServices& s);
