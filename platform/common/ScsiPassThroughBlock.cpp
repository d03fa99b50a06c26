#include "platform/ScsiPassThroughBlock.h"

#include <cstring>

#include "platform/LittleEndian.h"

namespace {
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
  if (r.cdbLength == 0 || r.cdbLength > spt::kMaxCdbLength || r.dataIn > spt::kDataAnyDirection) return false;
  if (!AreaInside(r.dataBufferOffset, r.dataTransferLength, size) ||
      !AreaInside(r.senseInfoOffset, r.senseInfoLength, size))
    return false;
  request = r;
  return true;
}

void WritePassThroughOutcome(std::uint8_t* block, std::uint8_t scsiStatus, std::uint8_t senseLength,
                             std::uint32_t transferred) {
  block[spt::kScsiStatus] = scsiStatus;
  block[spt::kSenseInfoLength] = senseLength;
  PutLe32(block + spt::kDataTransferLength, transferred);
}
