#pragma once
// Text helpers for the system's names, keys and codes: only ASCII letters are
// folded, whatever the locale, so other bytes (UTF-8 among them) pass unchanged.
#include <string>
#include <string_view>

constexpr char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string Lower(std::string text) {
  for (char& c : text) c = LowerChar(c);
  return text;
}

inline std::string Upper(std::string text) {
  for (char& c : text) c = UpperChar(c);
  return text;
}

// Without `blanks`, spaces and tabs go; line ends stay.
inline std::string Trim(std::string_view text, std::string_view blanks = " \t") {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

constexpr bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}
