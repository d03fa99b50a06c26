#pragma once
#include <string>

class CUpdaterHostDlg;
class CBulkPlayer;

// What recognition reaches beyond the host: the bulk-pipe player of the
// program and the application's legacyDirectMode (0 driver, 1 bulk pipes).
struct CRecognitionServices {
  CUpdaterHostDlg& host;
  CBulkPlayer& bulk;
  int& legacyDirectMode;
};

// The maker's brand words, as a trimmed INQUIRY vendor text shows them (any case).
bool IsMakerVendor(const std::string& trimmedVendor);

// 1 when a removable drive B..Y answers with a brand word: drivePath is its
// "X:" and `product` its trimmed product text. Only the lowest letter counts.
int FindPlayerDrive(CRecognitionServices& s, std::string& product);
// The identity of the maker's drive (deviceKind 2); call after FindPlayerDrive returned 1.
void IdentifyDrivePlayer(CRecognitionServices& s);
// The whole recognition, then the catalogue routine; its outcome is the record and the page shown.
void RecognisePlayer(CRecognitionServices& s);

// Device keys of the K50 in MTP mode, which this updater cannot update over MTP.
bool IsK50InMtpMode(const std::string& deviceKey);
