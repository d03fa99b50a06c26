#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiText.h"
#include "shell/RecordKinds.h"   // Trim, Lower, SameText

class CInfFile;

// The decision's small rules on catalogue texts: no I/O, no UI.

// 2 when newText is newer, 1 when equal, 0 when older; the minor part is
// padded on the right to three digits ("1.2" is 1.200, "1.19" is 1.190).
VersionVerdict CompareVersion(const std::string& newText, const std::string& currentText);

// 1 when the player's firmware is older than untilText; minors compared as plain numbers.
int BurnKeyRequired(const std::string& untilText, const std::string& currentText);

// SET_CROSS_ALLOWMEMORYRANGE "LOW~HIGH" of section deviceKey against a size
// in megabytes ("G" or "g" last: gigabytes); 0 when the key is missing.
int SizeAllowedByRange(const CInfFile& catalogue, const std::string& deviceKey, const std::string& sizeText);

// "A; b ;" -> "a", "b": items trimmed and lowered, an empty last item dropped.
std::vector<std::string> SplitCatalogueList(const std::string& text);

bool ContainsText(const std::vector<std::string>& items, const std::string& text);
