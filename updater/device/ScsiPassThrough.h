#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ScsiPassThroughBlock.h"
#include "platform/Volumes.h"

// The INQUIRY identity texts and the room their caller-owned buffers need (a NUL included).
inline constexpr std::size_t kInquiryVendorOffset = inquiry::kVendor;
inline constexpr std::size_t kInquiryProductOffset = inquiry::kProduct;
inline constexpr std::size_t kInquiryVendorAreaOffset = 36;
inline constexpr std::size_t kInquiryVendorRoom = 9;
inline constexpr std::size_t kInquiryProductRoom = 17;
inline constexpr std::size_t kInquiryVendorAreaRoom = 21;

// Copies `room` - 1 bytes as the device sent them, then a NUL.
void CopyInquiryText(std::span<char> out, const std::uint8_t* bytes, std::size_t room);

// The 124-byte pass-through request of the drive inquiry, zero-filled and set field by field.
inline constexpr std::size_t kInquiryBlockSize = 124;
inline constexpr std::size_t kInquiryBlockLength = 44;        // the block length field
inline constexpr std::size_t kInquirySenseOffset = 48;
inline constexpr std::size_t kInquirySenseLength = 18;
inline constexpr std::size_t kInquiryDataOffset = 66;
inline constexpr std::size_t kInquiryDataLength = 56;
inline constexpr std::uint32_t kInquiryTimeoutSeconds = 20;
inline constexpr std::uint8_t kInquiryCdb[6] = {0x12, 0x20, 0xCD, 0x00, 0x38, 0x00};
std::vector<std::uint8_t> BuildInquiryBlock();

// The drive inquiry of the NT family: INQUIRY through the storage
// pass-through control on the volume.
class CScsiPassThrough {
 public:
  explicit CScsiPassThrough(IVolumes& volumes) : volumes_(volumes) {}

  // `root`: a drive root ("E:\"), of which only the letter counts. True when
  // the control call went through; then vendor (9), product (17) and
  // vendorArea (21) hold the data's bytes 8-15, 16-31 and 36-55, each with a
  // NUL. False leaves them untouched, as do buffers too small for their text.
  bool InquireDrive(std::string_view root, std::span<char> vendor, std::span<char> product,
                    std::span<char> vendorArea);

 private:
  IVolumes& volumes_;
};
