/*
 * OsUnknown is 6; GetOsKind classifies whatever the version source's Query returns, an empty
 * result included.
 */
#pragma once
#include <optional>

#include "platform/OsVersion.h"

enum OsKind : int { Win95 = 0, Win98 = 1, WinMe = 2, WinNT4 = 3, Win2000 = 4, WinXP = 5, OsUnknown = 6 };

int ClassifyOs(const std::optional<OsVersionInfo>& version);
inline int GetOsKind(IOsVersion& os) { return ClassifyOs(os.Query()); }
