#pragma once
#include <string>

// Rows of the found-device page (105): body, note and link, by the
// interface's language code and the kind of operation offered.
struct FoundDeviceRows {
  int body;
  int note;
  int link;
  bool operator==(const FoundDeviceRows&) const = default;
};
FoundDeviceRows FoundDevicePageRows(const std::string& languageCode, int operationKind);
