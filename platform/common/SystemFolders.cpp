/*
 * Reads the cache folder from the current user's Shell Folders "cache" value and falls back to the
 * system folder when that value is missing or not text.
 */
#include "platform/SystemFolders.h"

#include "platform/Registry.h"

namespace {

// The stored text of a string-typed value; other types carry no folder.
std::optional<std::string> StoredText(const RegValue& value) {
  switch (value.type) {
    case RegType::String:
    case RegType::ExpandString:
    case RegType::Link:
      return value.text;
    case RegType::MultiString:
      // An empty multi-string yields the empty text, not the fallback.
      return value.strings.empty() ? std::string() : value.strings.front();
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string GetCacheFolder(const IRegistry& registry, ISystemFolders& folders) {
  if (auto value = registry.GetValue(RegRoot::HKCU, kShellFoldersKey, "cache")) {
    // A stored empty string is returned as it is.
    if (auto text = StoredText(*value)) return *text;
  }
  return folders.SystemFolder();
}
