#pragma once
#include "UpdateList.h"

class IRegistry;

// One registry line of "registry.update": roots 0-6, a string (0), a 32-bit
// number (1) or the number's four bytes (2), or the value deleted and then
// its key, once nothing is left in it. Any other root or type does nothing.
void ApplyRegistryEntry(IRegistry& registry, const UpdateEntry& line);
