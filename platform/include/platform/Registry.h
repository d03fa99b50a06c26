#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The registry: roots, keys addressed by backslash paths (without regard to
// case), typed values and a key's access list.
enum class RegRoot { HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HKDD };

enum class RegType : std::uint32_t {
  None = 0, String = 1, ExpandString = 2, Binary = 3, Dword = 4, Link = 6, MultiString = 7,
};

struct RegValue {
  RegType type = RegType::None;
  std::string text;                    // String, ExpandString, Link
  std::vector<std::string> strings;    // MultiString
  std::uint32_t number = 0;            // Dword
  std::vector<std::uint8_t> bytes;     // Binary

  static RegValue Str(std::string s, RegType t = RegType::String);
  static RegValue Multi(std::vector<std::string> v);
  static RegValue Dword(std::uint32_t n);
  static RegValue Bin(std::vector<std::uint8_t> b);
  bool IsStringType() const;
  bool operator==(const RegValue&) const = default;
};

// Who may change a key. Windows has full ACLs; the system only ever needs these.
enum class KeyAccess { Default, SystemOnly, InteractiveFullAccess };

const char* RegRootName(RegRoot root);                       // "HKCU"
std::optional<RegRoot> RegRootFromName(const std::string& name);  // "HKCU" or "HKEY_CURRENT_USER"

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  virtual bool CreateKey(RegRoot root, const std::string& path) = 0;
  virtual bool KeyExists(RegRoot root, const std::string& path) const = 0;
  virtual std::vector<std::string> EnumKeys(RegRoot root, const std::string& path) const = 0;
  virtual std::vector<std::string> EnumValues(RegRoot root, const std::string& path) const = 0;
  virtual std::optional<RegValue> GetValue(RegRoot root, const std::string& path,
                                           const std::string& name) const = 0;
  // Creates the key when missing.
  virtual bool SetValue(RegRoot root, const std::string& path, const std::string& name,
                        const RegValue& value) = 0;
  virtual bool DeleteValue(RegRoot root, const std::string& path, const std::string& name) = 0;
  virtual bool DeleteTree(RegRoot root, const std::string& path) = 0;
  virtual std::optional<KeyAccess> GetAccess(RegRoot root, const std::string& path) const = 0;
  virtual bool SetAccess(RegRoot root, const std::string& path, KeyAccess access) = 0;
};
