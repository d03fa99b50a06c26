/*
 * Builds a RegValue of each kind with only the field for that kind set, and maps registry roots to
 * and from their short and long names.
 */
#include "platform/Registry.h"

#include <array>
#include <utility>

#include "platform/AsciiText.h"

namespace {

struct RootNames {
  RegRoot root;
  const char* shortName;
  const char* longName;
};

// One table serves both lookups, so a root added here gets both names at once.
constexpr std::array<RootNames, 7> kRoots{{
    {RegRoot::HKCR, "HKCR", "HKEY_CLASSES_ROOT"},
    {RegRoot::HKCU, "HKCU", "HKEY_CURRENT_USER"},
    {RegRoot::HKLM, "HKLM", "HKEY_LOCAL_MACHINE"},
    {RegRoot::HKU, "HKU", "HKEY_USERS"},
    {RegRoot::HKPD, "HKPD", "HKEY_PERFORMANCE_DATA"},
    {RegRoot::HKCC, "HKCC", "HKEY_CURRENT_CONFIG"},
    {RegRoot::HKDD, "HKDD", "HKEY_DYN_DATA"},
}};

}  // namespace

RegValue RegValue::Str(std::string s, RegType t) {
  RegValue v;
  v.type = t;
  v.text = std::move(s);
  return v;
}

RegValue RegValue::Multi(std::vector<std::string> list) {
  RegValue v;
  v.type = RegType::MultiString;
  v.strings = std::move(list);
  return v;
}

RegValue RegValue::Dword(std::uint32_t n) {
  RegValue v;
  v.type = RegType::Dword;
  v.number = n;
  return v;
}

RegValue RegValue::Bin(std::vector<std::uint8_t> b) {
  RegValue v;
  v.type = RegType::Binary;
  v.bytes = std::move(b);
  return v;
}

bool RegValue::IsStringType() const {
  // MultiString counts as a string type along with the single-string kinds.
  return type == RegType::String || type == RegType::ExpandString || type == RegType::Link ||
         type == RegType::MultiString;
}

const char* RegRootName(RegRoot root) {
  for (const auto& r : kRoots) {
    if (r.root == root) return r.shortName;
  }
  // A root missing from the table gives an empty name.
  return "";
}

std::optional<RegRoot> RegRootFromName(const std::string& name) {
  for (const auto& r : kRoots) {
    // Accepts either form, so "HKCU" and "HKEY_CURRENT_USER" give the same root.
    if (SameText(name, r.shortName) || SameText(name, r.longName)) return r.root;
  }
  return std::nullopt;
}
