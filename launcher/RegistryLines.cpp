/*
 * Applies one parsed registry line to an IRegistry. A root outside 0-6 does nothing. A delete line
 * removes the value, and then removes its key only when that key has no subkeys and no values
 * left. Any other line writes the value as a string, a DWORD or four binary bytes, all taken from
 * the data field.
 */
#include "RegistryLines.h"

#include <cstdint>

#include "platform/Registry.h"

namespace {
constexpr int kRootCount = 7;   // HKCR .. HKDD, in the order of RegRoot
}

void ApplyRegistryEntry(IRegistry& registry, const UpdateEntry& line) {
  if (line.regRoot < 0 || line.regRoot >= kRootCount) return;
  const auto root = static_cast<RegRoot>(line.regRoot);
  if (line.regDelete != 0) {
    registry.DeleteValue(root, line.regKey, line.regValueName);
    // An empty key name is the root itself, which is never removed.
    if (!line.regKey.empty() && registry.KeyExists(root, line.regKey) &&
        registry.EnumKeys(root, line.regKey).empty() && registry.EnumValues(root, line.regKey).empty())
      registry.DeleteTree(root, line.regKey);
    return;
  }
  // The leading number is cut to 32 bits and read as unsigned, so "-1" gives 0xFFFFFFFF. It is
  // worked out even for string lines, which do not use it.
  const auto number = static_cast<std::uint32_t>(static_cast<std::int32_t>(LeadingNumber(line.regData)));
  switch (line.regType) {
    case 0: registry.SetValue(root, line.regKey, line.regValueName, RegValue::Str(line.regData)); break;
    case 1: registry.SetValue(root, line.regKey, line.regValueName, RegValue::Dword(number)); break;
    // The bytes go low byte first, so a data field of "258" is written as {2, 1, 0, 0}.
    case 2:
      registry.SetValue(root, line.regKey, line.regValueName,
                        RegValue::Bin({static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                       static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}));
      break;
    default: break;
  }
}
