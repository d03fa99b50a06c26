// Checks, once and at compile time, that the generated tables are what the
// format needs: a permutation with its true inverse, and rotations that move bits.
#include "device/ContainerTables.h"

namespace {

constexpr bool SubstitutionIsPermutation() {
  std::array<bool, 256> seen{};
  for (auto s : kContainerTables.substitution) {
    if (seen[s]) return false;
    seen[s] = true;
  }
  for (int i = 0; i < 256; ++i)
    if (kContainerTables.inverseSubstitution[kContainerTables.substitution[i]] != i) return false;
  return true;
}

constexpr bool SomeRotationsMoveBits() {
  int moving = 0;
  for (auto r : kContainerTables.rotation) moving += (r & 7) != 0;
  return moving > static_cast<int>(kContainerPlainBytes) / 2;
}

static_assert(SubstitutionIsPermutation());
static_assert(SomeRotationsMoveBits());

}  // namespace
