#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/UniqueHandle.h"

// A zip archive read member by member (stored or deflated), each member
// streamed in blocks and never whole in memory.
class CZipReader {
 public:
  explicit CZipReader(const std::string& hostPath);
  ~CZipReader();
  CZipReader(const CZipReader&) = delete;
  CZipReader& operator=(const CZipReader&) = delete;

  bool IsOpen() const { return zip_ != nullptr; }
  // Moves to the first or next member; false when there is none (or the directory is damaged).
  bool First();
  bool Next();

  std::string StoredName() const;   // "" when it cannot be read
  std::uint64_t Size() const;       // as the member declares it
  bool IsLink() const;              // a symbolic link, as zip tools on Unix store one

  enum class Copy { kOk, kBad, kWriteFailed };
  // Writes the member to `hostTarget`: kOk only when exactly the declared
  // bytes came out and their CRC matches; kWriteFailed when the target could
  // not be written (errno tells why). A failed target is left for the caller.
  Copy ExtractTo(const std::string& hostTarget);

 private:
  void* zip_ = nullptr;
  std::vector<char> block_;
};
