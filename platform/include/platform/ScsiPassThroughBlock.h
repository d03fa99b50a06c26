#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// The standard INQUIRY data a device answers with.
namespace inquiry {
inline constexpr std::uint8_t kOperationCode = 0x12;
inline constexpr std::uint8_t kEvpd = 0x01;             // CDB byte 1: a vital product data page instead
inline constexpr std::size_t kStandardLength = 36;
inline constexpr std::size_t kPeripheral = 0;           // low 5 bits: the device type
inline constexpr std::size_t kRemovable = 1;            // bit 7
inline constexpr std::uint8_t kRemovableBit = 0x80;
inline constexpr std::size_t kResponseFormat = 3;
inline constexpr std::size_t kAdditionalLength = 4;
inline constexpr std::size_t kVendor = 8;
inline constexpr std::size_t kVendorLength = 8;
inline constexpr std::size_t kProduct = 16;
inline constexpr std::size_t kProductLength = 16;
inline constexpr std::size_t kRevision = 32;
inline constexpr std::size_t kRevisionLength = 4;
}  // namespace inquiry

// The 36 bytes of standard INQUIRY data for an identity, each text cut or
// space-padded to its field as devices send them.
std::vector<std::uint8_t> StandardInquiryData(std::uint8_t deviceType, bool removable, std::string_view vendor,
                                              std::string_view product, std::string_view revision);
