#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

// The keys of one registry root, in memory. Key and value names match
// without regard to ASCII case and keep the case they were first given;
// the empty value name is the key's default value. Paths are backslash
// separated; empty segments are ignored, so "" is the root key itself.
//
// Serialize() writes a line-based text:
//   CorvanRegistry 1
//   [SOFTWARE\Corvan\Updater]
//   access=SystemOnly
//   @=string:"default value"
//   "Path"=expand:"%TEMP%\\corvan\n"
//   "Flags"=dword:0000002a
//   "Blob"=hex:00,ff,10
//   "List"=multi:"a","","b"
// Key paths escape control bytes and '%' as %HH; strings are quoted with
// \\ \" \n \r \t and \xHH escapes; other bytes (UTF-8) are written as is.
class CRegistryStore {
 public:
  struct ParseResult;

  CRegistryStore();
  ~CRegistryStore();
  CRegistryStore(CRegistryStore&&) noexcept;   // leaves the source unusable
  CRegistryStore& operator=(CRegistryStore&&) noexcept;

  bool CreateKey(const std::string& path);
  bool KeyExists(const std::string& path) const;
  std::vector<std::string> EnumKeys(const std::string& path) const;
  std::vector<std::string> EnumValues(const std::string& path) const;
  std::optional<RegValue> GetValue(const std::string& path, const std::string& name) const;
  bool SetValue(const std::string& path, const std::string& name, const RegValue& value);
  bool DeleteValue(const std::string& path, const std::string& name);
  // The key must exist and neither it nor any key below it may be SystemOnly;
  // the root path is refused.
  bool DeleteTree(const std::string& path);
  std::optional<KeyAccess> GetAccess(const std::string& path) const;
  bool SetAccess(const std::string& path, KeyAccess access);

  std::string Serialize() const;
  static ParseResult Parse(const std::string& text);

  struct Key;

 private:
  Key* Find(const std::string& path) const;
  Key& Make(const std::string& path);

  std::unique_ptr<Key> root_;
};

struct CRegistryStore::ParseResult {
  std::optional<CRegistryStore> store;   // empty on error
  int line = 0;                          // 1-based line of the error
  std::string error;
};

// Sets the current user's "Shell Folders" cache value to CacheHome()/Corvan
// and makes that folder, as a fresh Windows user profile would have it.
void SeedUserShellFolders(CRegistryStore& hkcu);
