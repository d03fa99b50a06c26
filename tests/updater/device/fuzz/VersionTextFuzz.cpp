// Fuzz target for the MTP texts: any bytes as a version text or a canonical
// name give results of the promised shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/MtpText.h"

namespace {

// Aborting marks the input as a failing case for the fuzzer.
void Require(bool ok) {
  if (!ok) std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, one dot, digits; or "0.0".
void CheckNumber(const std::string& number) {
  // The dot must occur exactly once, since the first and last dot are the same, and every other
  // character must be a digit.
  Require(number.find('.') != std::string::npos);
  Require(number.find('.') == number.rfind('.'));
  for (char c : number) Require(c == '.' || IsDigit(c));
}

// Without the dash flag, the detail must be empty and the number must equal what
// ExtractVersionNumber finds from "Platform:" on, or in the whole text when that marker is absent;
// with the flag, the text has a dash and the detail an underscore.
void CheckSplit(const std::string& text) {
  const VersionTextParts parts = SplitVersionText(text);
  CheckNumber(parts.versionNumber);
  Require(parts.dashFlag == 0 || parts.dashFlag == 1);
  if (parts.dashFlag == 0) {
    Require(parts.detailText.empty());
    const auto platform = text.find("Platform:");
    Require(parts.versionNumber == ExtractVersionNumber(platform == std::string::npos ? text : text.substr(platform)));
  } else {
    Require(text.find('-') != std::string::npos);
    Require(parts.detailText.find('_') != std::string::npos);
  }
}

void CheckIds(const std::string& name) {
  // Seeding both ids with "x" shows stale values: a name without '#' must clear them.
  std::string vendor = "x";
  std::string product = "x";
  ParseUsbIds(name, vendor, product);
  // Neither id may keep a '#' or '&' separator or any uppercase letter.
  for (const std::string* id : {&vendor, &product}) {
    Require(id->find('#') == std::string::npos && id->find('&') == std::string::npos);
    for (char c : *id) Require(!(c >= 'A' && c <= 'Z'));
  }
  if (name.find('#') == std::string::npos) Require(vendor.empty() && product.empty());
  // A list entry built as "0x<vendor>_0x<product>" must match exactly when both ids are non-empty.
  const bool listed = ListsPlayer(name, {"0x" + vendor + "_0x" + product});
  Require(listed == (!vendor.empty() && !product.empty()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckSplit(text);
  CheckNumber(ExtractVersionNumber(text));
  CheckIds(text);
  // IsPfdFirmware answers only 0 or 1 for any text.
  Require(IsPfdFirmware(text) == 0 || IsPfdFirmware(text) == 1);
  return 0;
}
