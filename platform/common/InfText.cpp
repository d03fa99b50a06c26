/*
 * Turns raw INF file bytes into text and picks USB vendor and product IDs out of it. Bytes
 * starting with a UTF-16LE byte order mark are converted to UTF-8 through iconv. Other bytes lose
 * any UTF-8 mark and end at the first NUL. UsbHardwareIds scans lower-cased text for
 * "usb\vid_XXXX&pid_YYYY" and returns each distinct pair once, in the order first seen.
 */
#include "platform/InfText.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/AsciiText.h"

namespace {

std::string Utf8FromUtf16Le(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8//IGNORE", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // An odd trailing byte is dropped so the input holds whole 16-bit units.
  std::string in(bytes.substr(0, bytes.size() & ~std::size_t{1}));
  // Each 2-byte unit becomes at most 3 UTF-8 bytes, so twice the input size leaves room.
  std::string out(in.size() * 2 + 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  // A bad sequence ends the text there; what came before stays.
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // Trims the buffer to the bytes actually written.
  out.resize(out.size() - outLeft);
  return out;
}

// Exactly four hex digits at `at`, not followed by a fifth.
std::optional<std::uint16_t> Hex4At(const std::string& text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  // Rejects a fifth hex digit, so "vid_12345" is not read as 1234.
  if (at + 4 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 4]))) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Expects lower-case digits; UsbHardwareIds lowers its text before calling.
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string InfTextFromBytes(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return Utf8FromUtf16Le(bytes.substr(2));
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // With no NUL, find gives npos and the whole text is kept.
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string ReadInfFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return InfTextFromBytes(bytes);
}

std::vector<UsbId> UsbHardwareIds(std::string_view infText) {
  constexpr std::string_view kVendor = "usb\\vid_";
  constexpr std::string_view kProduct = "&pid_";
  const std::string text = Lower(std::string(infText));
  std::vector<UsbId> ids;
  // The search resumes one character past each match, so no occurrence is skipped.
  for (std::size_t at = text.find(kVendor); at != std::string::npos; at = text.find(kVendor, at + 1)) {
    const std::size_t vendorAt = at + kVendor.size();
    // Skips the four vendor digits and "&pid_"; "usb\vid_045e&pid_0040" gives vendor 0x045e and
    // product 0x0040.
    const std::size_t productAt = vendorAt + 4 + kProduct.size();
    if (text.compare(vendorAt + 4, kProduct.size(), kProduct) != 0) continue;
    const auto vendor = Hex4At(text, vendorAt);
    const auto product = Hex4At(text, productAt);
    if (!vendor || !product) continue;
    const UsbId id{*vendor, *product};
    // A repeated pair is dropped, so the first-seen order stays.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}
