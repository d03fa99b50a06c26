/*
 * Holds the system's version record, filled by an IOsVersion whose Query returns nothing when it
 * fails.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The operating system's version record.
enum : std::uint32_t { kPlatformWin32s = 0, kPlatformWin9x = 1, kPlatformNT = 2 };

struct OsVersionInfo {
  // A record that never sets this reads as NT.
  std::uint32_t platformId = kPlatformNT;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::string servicePack;
};

class IOsVersion {
 public:
  virtual ~IOsVersion() = default;
  virtual std::optional<OsVersionInfo> Query() = 0;   // empty: the query failed
};
