#pragma once
// The texts of MTP players: USB ids in canonical names, firmware version
// texts, the supported-device list. Plain standard C++ (fuzzed on its own).
#include <cstdint>
#include <string>
#include <vector>

// Vendor and product number texts (lower case) of "\\?\usb#vid_4102&pid_1113#...";
// both empty when the name holds no "vid_".
void ParseUsbIds(const std::string& canonicalName, std::string& vendor, std::string& product);

// Digits, a dot, digits around the first "."; "0.0" when there is none or it leads.
std::string ExtractVersionNumber(const std::string& text);

// 1 when the version text holds "-f-" in any case.
int IsPfdFirmware(const std::string& firmwareVersionText);

// What FindPlayer takes from the device's firmware version text.
struct VersionTextParts {
  std::string versionNumber;
  std::string detailText;
  std::int32_t dashFlag = 0;
};
VersionTextParts SplitVersionText(const std::string& firmwareVersionText);

// True when an entry of the list (lower-case catalogue texts) names the
// player: it holds "0x" + vendor + "_0x" + product.
bool ListsPlayer(const std::string& canonicalName, const std::vector<std::string>& supportedDevices);
