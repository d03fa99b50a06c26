/*
 * Serves the updater's strings from the embedded table, built once on first use, and fills "%s"
 * places. Example: "%s of %s" with {"3"} gives "3 of %s".
 */
#include "shell/StringTable.h"

extern const EmbeddedFile kUpdaterStrings[];

const CStringTable& Strings() {
  static const CStringTable table = CStringTable::ForEnvironment(kUpdaterStrings);
  return table;
}

std::string LoadString(int id) { return Strings().Load(id); }

std::string FillText(const std::string& text, std::initializer_list<std::string> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "%s") == 0 && next != values.end()) {
      out += *next++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
