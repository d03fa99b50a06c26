/*
 * Maps a reported version onto OsKind: 9x by minor number, NT by major. NT 5.0 is Win2000; any
 * other 5.x and every later major count as WinXP.
 */
#include "shell/OsKind.h"

int ClassifyOs(const std::optional<OsVersionInfo>& v) {
  if (!v) return OsUnknown;
  if (v->platformId == kPlatformWin9x) {
    switch (v->minor) {
      case 0: return Win95;
      case 10: return Win98;
      case 90: return WinMe;
      default: return OsUnknown;
    }
  }
  if (v->platformId != kPlatformNT) return OsUnknown;
  if (v->major == 4) return WinNT4;
  if (v->major == 5) return v->minor == 0 ? Win2000 : WinXP;
  return v->major > 5 ? WinXP : OsUnknown;
}
