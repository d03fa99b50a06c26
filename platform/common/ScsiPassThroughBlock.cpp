/*
 * Decodes a pass-through request block whose header fields sit at little-endian offsets, checks
 * that its data and sense areas lie inside the block, writes the outcome back into that block, and
 * builds standard INQUIRY reply bytes. WritePassThroughOutcome checks no sizes and writes only
 * header fields, so the block it gets must hold a full header, which ReadPassThroughRequest
 * requires.
 */
#include "platform/ScsiPassThroughBlock.h"

#include <algorithm>
#include <cstring>

#include "platform/LittleEndian.h"

namespace {
// Copies at most width bytes and writes no terminator. A shorter text leaves the rest of the field
// as it was, which is spaces in StandardInquiryData; a longer text is cut.
void PutText(std::vector<std::uint8_t>& data, std::size_t at, std::size_t width, std::string_view text) {
  std::memcpy(&data[at], text.data(), std::min(width, text.size()));
}

// An empty area passes whatever its offset. Otherwise it must start at or after the header and end
// by size. offset is compared with size first, so size - offset cannot wrap, and offset + length
// is never computed.
bool AreaInside(std::uint32_t offset, std::uint32_t length, std::size_t size) {
  return length == 0 || (offset >= spt::kHeaderSize && offset <= size && length <= size - offset);
}
}  // namespace

bool ReadPassThroughRequest(const std::uint8_t* block, std::size_t size, PassThroughRequest& request) {
  if (block == nullptr || size < spt::kHeaderSize || GetLe16(block + spt::kLength) != spt::kHeaderSize)
    return false;
  PassThroughRequest r;
  r.cdbLength = block[spt::kCdbLength];
  r.senseInfoLength = block[spt::kSenseInfoLength];
  r.dataIn = block[spt::kDataIn];
  r.dataTransferLength = GetLe32(block + spt::kDataTransferLength);
  r.timeOutSeconds = GetLe32(block + spt::kTimeOutValue);
  r.dataBufferOffset = GetLe32(block + spt::kDataBufferOffset);
  r.senseInfoOffset = GetLe32(block + spt::kSenseInfoOffset);
  std::memcpy(r.cdb.data(), block + spt::kCdb, spt::kMaxCdbLength);
  // The CDB is copied at full width before its length is checked. A zero length, a length above
  // kMaxCdbLength and a direction above kDataAnyDirection are all refused.
  if (r.cdbLength == 0 || r.cdbLength > spt::kMaxCdbLength || r.dataIn > spt::kDataAnyDirection) return false;
  if (!AreaInside(r.dataBufferOffset, r.dataTransferLength, size) ||
      !AreaInside(r.senseInfoOffset, r.senseInfoLength, size))
    return false;
  // request is written only here, so every failure leaves the caller's request untouched.
  request = r;
  return true;
}

void WritePassThroughOutcome(std::uint8_t* block, std::uint8_t scsiStatus, std::uint8_t senseLength,
                             std::uint32_t transferred) {
  block[spt::kScsiStatus] = scsiStatus;
  block[spt::kSenseInfoLength] = senseLength;
  PutLe32(block + spt::kDataTransferLength, transferred);
}

std::vector<std::uint8_t> StandardInquiryData(std::uint8_t deviceType, bool removable, std::string_view vendor,
                                              std::string_view product, std::string_view revision) {
  using namespace inquiry;
  std::vector<std::uint8_t> data(kStandardLength, 0);
  // Everything from kVendor to the end becomes a space, so the text fields are space-padded while
  // the leading header bytes stay zero.
  std::fill(data.begin() + kVendor, data.end(), ' ');
  data[kPeripheral] = deviceType & 0x1F;
  data[kRemovable] = removable ? kRemovableBit : 0;
  data[kResponseFormat] = 2;
  // The additional length counts the bytes after this field: the whole length less the bytes up to
  // and including it.
  data[kAdditionalLength] = kStandardLength - (kAdditionalLength + 1);
  PutText(data, kVendor, kVendorLength, vendor);
  PutText(data, kProduct, kProductLength, product);
  PutText(data, kRevision, kRevisionLength, revision);
  return data;
}
