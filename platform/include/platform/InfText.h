#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/UsbId.h"

// Driver INF files. The system keeps many of its INF copies as UTF-16LE with a
// byte-order mark; older ones are single-byte text, read up to the first zero
// byte. Both come out as UTF-8.
std::string InfTextFromBytes(std::string_view bytes);
// The whole file as text; empty when it cannot be read.
std::string ReadInfFile(const std::string& hostPath);

// The hardware ids "USB\VID_xxxx&PID_yyyy" the text names, in any letter case,
// in the order of first appearance and each once.
std::vector<UsbId> UsbHardwareIds(std::string_view infText);
