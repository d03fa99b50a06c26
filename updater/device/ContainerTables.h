#pragma once
// The constant tables of the legacy firmware container format, shared by the
// updater's decoder and the maker's scrambler tool.
//
// They are generated at compile time by one fixed rule, so that they can be
// checked against this text rather than against a page of numbers:
//   x(0) = 0x43565846; x(n+1) = x(n) * 1664525 + 1013904223 (mod 2^32); r(n) = x(n+1) >> 24.
// The substitution is a Fisher-Yates shuffle of 0..255 with j = r % (k + 1)
// for k = 255 down to 1; then come the 250 mask bytes r, then the 250
// rotation values r. Changing the rule makes every container unreadable.
// The decoder unrolls over them, so they are constants of this header.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kContainerBlockBytes = 256;   // one scrambled block
inline constexpr std::size_t kContainerPlainBytes = 250;   // what a block decodes to

struct ContainerTables {
  std::array<std::uint8_t, 256> substitution{};          // applied to every scrambled byte
  std::array<std::uint8_t, 256> inverseSubstitution{};   // the scrambler's
  std::array<std::uint8_t, kContainerPlainBytes> mask{};       // XOR, per output position
  std::array<std::uint8_t, kContainerPlainBytes> rotation{};   // right rotation by the low three bits
};

constexpr ContainerTables MakeContainerTables() {
  ContainerTables t;
  std::uint32_t x = 0x43565846u;
  auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(x >> 24);
  };
  for (int i = 0; i < 256; ++i) t.substitution[i] = static_cast<std::uint8_t>(i);
  for (int k = 255; k >= 1; --k) {
    const int j = next() % (k + 1);
    const std::uint8_t held = t.substitution[k];
    t.substitution[k] = t.substitution[j];
    t.substitution[j] = held;
  }
  for (int i = 0; i < 256; ++i) t.inverseSubstitution[t.substitution[i]] = static_cast<std::uint8_t>(i);
  for (auto& m : t.mask) m = next();
  for (auto& r : t.rotation) r = next();
  return t;
}

inline constexpr ContainerTables kContainerTables = MakeContainerTables();
