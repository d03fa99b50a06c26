#pragma once
#include <initializer_list>
#include <string>

#include "platform/StringTable.h"

// The updater's table for the environment's language, English when that language has none.
const CStringTable& Strings();
std::string LoadString(int id);
// Each "%s" of the text takes the next value, put in as it stands (never
// through printf); a "%s" past the last value stays.
std::string FillText(const std::string& text, std::initializer_list<std::string> values);
