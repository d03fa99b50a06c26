/*
 * Loads launcher strings from the embedded table picked for the environment and fills their
 * placeholders: first a "%s" with the caller's value, then the program-name tokens.
 */
#include "LauncherTexts.h"

#include "platform/StringTable.h"

extern const EmbeddedFile kLauncherStrings[];

namespace {

constexpr const char* kMainName = "Corvan Firmware Updater";
constexpr const char* kLauncherName = "Corvan Firmware Updater Launcher";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains the token is
  // not expanded again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string WithNames(std::string text) {
  ReplaceAll(text, "${main}", kMainName);
  ReplaceAll(text, "${updater}", kLauncherName);
  return text;
}

}  // namespace

const CStringTable& LauncherTable() {
  // Built once, on first use; a function-local static is initialised once even with concurrent
  // callers.
  static const CStringTable table = CStringTable::ForEnvironment(kLauncherStrings);
  return table;
}

std::string LoadLauncherText(int id) { return WithNames(LauncherTable().Load(id)); }

// The value is put in by hand, not through printf: it comes from the server.
std::string FormatLauncherText(int id, const std::string& value) {
  std::string text = LauncherTable().Load(id);
  // Only the first "%s" is replaced, and the value goes in before the name tokens are filled, so
  // tokens inside the value are expanded too.
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return WithNames(std::move(text));
}
