#pragma once
#include <string>

#include "platform/StringTable.h"

// The updater's table for the environment's language, English when that language has none.
const CStringTable& Strings();
std::string LoadString(int id);
