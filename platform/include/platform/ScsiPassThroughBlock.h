#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The storage pass-through request: a 44-byte header at the start of the
// caller's block; the data and sense areas it names lie in the same block.
namespace spt {
inline constexpr std::size_t kHeaderSize = 44;
inline constexpr std::size_t kLength = 0;               // 2 bytes: the header size
inline constexpr std::size_t kScsiStatus = 2;
inline constexpr std::size_t kPathId = 3;
inline constexpr std::size_t kTargetId = 4;
inline constexpr std::size_t kLun = 5;
inline constexpr std::size_t kCdbLength = 6;
inline constexpr std::size_t kSenseInfoLength = 7;
inline constexpr std::size_t kDataIn = 8;
inline constexpr std::size_t kDataTransferLength = 12;  // 4 bytes each from here
inline constexpr std::size_t kTimeOutValue = 16;        // seconds
inline constexpr std::size_t kDataBufferOffset = 20;
inline constexpr std::size_t kSenseInfoOffset = 24;
inline constexpr std::size_t kCdb = 28;                 // 16 bytes
inline constexpr std::size_t kMaxCdbLength = 16;

inline constexpr std::uint8_t kDataOut = 0;             // values of DataIn
inline constexpr std::uint8_t kDataFromDevice = 1;
inline constexpr std::uint8_t kDataAnyDirection = 2;

// The system's control code of the pass-through request.
inline constexpr std::uint32_t IOCTL_SCSI_PASS_THROUGH = 0x4D004;
}  // namespace spt

// The header of a block as a backend needs it.
struct PassThroughRequest {
  std::uint8_t cdbLength = 0;
  std::uint8_t senseInfoLength = 0;
  std::uint8_t dataIn = 0;
  std::uint32_t dataTransferLength = 0;
  std::uint32_t timeOutSeconds = 0;
  std::uint32_t dataBufferOffset = 0;
  std::uint32_t senseInfoOffset = 0;
  std::array<std::uint8_t, spt::kMaxCdbLength> cdb{};
};

// False when the header is not the 44-byte one, the command is longer than
// 16 bytes, or the data or sense area does not lie inside the block: a
// backend never reads or writes outside the caller's block.
bool ReadPassThroughRequest(const std::uint8_t* block, std::size_t size, PassThroughRequest& request);

// What the port driver writes back: the SCSI status, the sense bytes written
// and the data bytes moved.
void WritePassThroughOutcome(std::uint8_t* block, std::uint8_t scsiStatus, std::uint8_t senseLength,
                             std::uint32_t transferred);
