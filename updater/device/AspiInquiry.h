#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/Aspi.h"

// The INQUIRY data the ASPI query asks for.
inline constexpr std::size_t kAspiInquiryLength = 57;

// How long a request may stay pending before the scan treats it as failed.
// The manager sets no limit of its own; a hung device must not hang the wizard.
inline constexpr std::chrono::milliseconds kAspiWaitLimit{10000};

// The drive inquiry of Windows 95, 98 and Me: ASPI devices matched to drive
// letters through the INT 13h units the virtual DOS driver reports. Lives for
// one query; the module is loaded and unloaded inside each.
class CAspiInquiry {
 public:
  CAspiInquiry(IAspiManager& aspi, IDosIoctl& dos, std::chrono::milliseconds waitLimit = kAspiWaitLimit)
      : aspi_(aspi), dos_(dos), waitLimit_(waitLimit) {}

  // `root`: "%c:\". True when a direct-access ASPI device is that drive; then
  // vendor (9) and product (17) hold its texts. `spare` is never touched.
  bool InquireDrive(std::string_view root, std::span<char> vendor, std::span<char> product, std::span<char> spare);
  // `drive`: 1 for A: .. 26 for Z:. The INT 13h unit, or 0 when the query fails.
  std::uint8_t GetInt13Unit(int drive);
  // Sends an execute request and waits for it; the final SRB status.
  std::uint32_t SendWithEvent(std::uint8_t* srb);
  // `length` > 0: data out, < 0: data in, of |length| bytes at `data`.
  std::uint32_t ExecuteScsi(int adapter, int target, std::span<const std::uint8_t> cdb, void* data, int length);
  // INQUIRY of 57 bytes into `data`: 0 when it completed, 1 otherwise.
  int InquireAspiDevice(int adapter, int target, std::span<std::uint8_t, kAspiInquiryLength> data);

 private:
  bool Scan(std::string_view root, std::span<char> vendor, std::span<char> product);
  std::uint32_t SendAndPoll(std::uint8_t* srb);
  bool MatchesRoot(std::uint8_t unit, std::string_view root);

  IAspiManager& aspi_;
  IDosIoctl& dos_;
  std::chrono::milliseconds waitLimit_;
  int adapterCount_ = 0;
};

// The command-descriptor length of an operation code's group.
std::size_t CdbLengthOfGroup(std::uint8_t operationCode);
