#pragma once
#include <string>

class CBulkPlayer;
class IUiPort;
struct PlatformContext;
struct UpdateContext;

// What recognition reaches: the ports, the screen for the TV application's
// notice, the program's bulk-pipe player and its legacyDirectMode (0 driver, 1 bulk pipes).
struct RecognitionPorts {
  PlatformContext& platform;
  IUiPort& ui;
  int osKind = 0;
  CBulkPlayer& bulk;
  int& legacyDirectMode;
};

// The maker's brand words, as a trimmed INQUIRY vendor text shows them (any case).
bool IsMakerVendor(const std::string& trimmedVendor);

// 1 when a removable drive B..Y answers with a brand word: drivePath is its
// "X:" and `product` its trimmed product text. Only the lowest letter counts.
int FindPlayerDrive(RecognitionPorts& ports, UpdateContext& ctx, std::string& product);
// The identity of the maker's drive (deviceKind 2); call after FindPlayerDrive returned 1.
void IdentifyDrivePlayer(RecognitionPorts& ports, UpdateContext& ctx);

enum class RecognitionResult {
  NotFound,   // no player: the record's identity is reset
  Found,      // the record holds the player's identity
  Closing,    // the TV application holds the player: the updater is closing
};
// The player on the MTP device manager, a maker's drive, the legacy driver or
// the bulk pipes, in that order; the record tells what was found.
RecognitionResult IdentifyPlayer(RecognitionPorts& ports, UpdateContext& ctx);

// Device keys of the K50 in MTP mode, which this updater cannot update over MTP.
bool IsK50InMtpMode(const std::string& deviceKey);
