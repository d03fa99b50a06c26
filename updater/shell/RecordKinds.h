#pragma once

// The record's closed sets of values, with the system's numbers.
enum DeviceKind : int {
  kNoDevice = 0,
  kMtpPlayer = 1,
  kMassStoragePlayer = 2,
  kLegacyPlayer = 3,   // through the legacy driver or the bulk pipes
  kPfdPlayer = 4,      // an MTP player with PFD firmware
};
inline bool IsMtpKind(int kind) { return kind == kMtpPlayer || kind == kPfdPlayer; }

enum OperationKind : int { kFirmwareUpdate = 0, kCrossUpdate = 1, kModeChange = 2 };
enum TargetMode : int { kTargetUnchanged = 0, kTargetMsc = 1, kTargetMtp = 2, kTargetPfd = 3 };
// CompareVersion's answer for the offered firmware against the player's.
enum VersionVerdict : int { kVersionOlder = 0, kVersionSame = 1, kVersionNewer = 2 };
