#pragma once
#include <string>

#include "UpdateList.h"

// The version and file rules by which an entry of the update list is needed.

// "%d.%d.%d.%d" of each (numbers not there count 0), compared first to last:
// 1 when a is smaller, 2 when a is greater, 0 when equal.
int CompareVersions(const std::string& a, const std::string& b);

// What `CompareFileWithEntry` found: 1 the file is older, 2 newer, 3 the
// digest differs, 0 the same.
enum FileComparison : int { kFileSame = 0, kFileOlder = 1, kFileNewer = 2, kFileDigestDiffers = 3 };

// The file's version against `version` (when checkVersion), then its MD5
// against `checksum`, exactly as written.
FileComparison CompareFileWithEntry(const std::string& fileVersion, const std::string& fileMd5,
                                    const std::string& version, const std::string& checksum, bool checkVersion);

// Whether a file entry is needed, by its mode: `present` whether the target
// exists, `comparison` the result above (read only when the mode compares).
bool FileEntryNeeded(int mode, bool present, FileComparison comparison, const std::string& version);
// The comparisons a mode asks for: none (presence only), with or without the version.
bool ModeCompares(int mode);
bool ModeChecksVersion(int mode);
