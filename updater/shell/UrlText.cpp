/*
 * Cleans addresses read from catalogues. PercentDecode turns "%XX" escapes into bytes.
 * PlainMailAddress rebuilds a mail query, keeping only the fields whose decoded, lower-cased name
 * is "subject" or "body".
 */
#include "shell/UrlText.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A field with no "=" is judged by its whole text, so "SUBJECT" and "%53ubject=x" are both kept.
bool KeptMailField(const std::string& field) {
  const std::string name = Lower(PercentDecode(field.substr(0, field.find('='))));
  return name == "subject" || name == "body";
}

}  // namespace

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For example, "a%2Fb" reads hi 2 and lo 15, adds byte 47 and skips past "2F". A trailing "%4"
    // is copied as typed because i + 2 reaches the end.
    const int hi = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string PlainMailAddress(const std::string& address) {
  const auto query = address.find('?');
  if (query == std::string::npos) return address;
  std::string kept;
  // For example, "x?cc=y&body=z" becomes "x?body=z". The bound start <= size lets a query ending
  // in "&" yield an empty last field, which is dropped.
  for (std::size_t start = query + 1; start <= address.size();) {
    const auto end = std::min(address.find('&', start), address.size());
    const std::string field = address.substr(start, end - start);
    if (KeptMailField(field)) kept += (kept.empty() ? "?" : "&") + field;
    start = end + 1;
  }
  return address.substr(0, query) + kept;
}
