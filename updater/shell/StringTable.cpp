#include "shell/StringTable.h"

extern const EmbeddedFile kUpdaterStrings[];

const CStringTable& Strings() {
  static const CStringTable table = CStringTable::ForEnvironment(kUpdaterStrings);
  return table;
}

std::string LoadString(int id) { return Strings().Load(id); }
