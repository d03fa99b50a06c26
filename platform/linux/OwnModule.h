#pragma once
#include <string>

// The entry of a module in the programs' own folder, opened once and kept to
// the end of the program. Null when it cannot be had: then "the WHAT module
// cannot be loaded: WHY" is printed on standard error and put in `error`.
void* OwnModuleEntry(const char* file, const char* entry, const char* what, std::string& error);
