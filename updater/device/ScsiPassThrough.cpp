/*
 * Sends a drive inquiry through the volume's SCSI pass-through control and copies three identity
 * texts out of the reply. BuildInquiryBlock lays out one buffer holding the header, the command, a
 * sense area and a data area at fixed offsets; InquireDrive sends that buffer and reads the data
 * area in place.
 */
#include "device/ScsiPassThrough.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/LittleEndian.h"

// The span must hold at least `room` bytes; the bytes are copied raw, with no stop at an embedded
// NUL and no trimming of padding spaces.
void CopyInquiryText(std::span<char> out, const std::uint8_t* bytes, std::size_t room) {
  std::memcpy(out.data(), bytes, room - 1);
  out[room - 1] = '\0';
}

std::vector<std::uint8_t> BuildInquiryBlock() {
  std::vector<std::uint8_t> block(kInquiryBlockSize, 0);
  PutLe16(&block[spt::kLength], spt::kHeaderSize);
  block[spt::kScsiStatus] = 0;
  block[spt::kPathId] = 0;
  block[spt::kTargetId] = 0;
  block[spt::kLun] = 0;
  block[spt::kCdbLength] = sizeof kInquiryCdb;
  block[spt::kSenseInfoLength] = kInquirySenseLength;
  block[spt::kDataIn] = spt::kDataFromDevice;
  PutLe32(&block[spt::kDataTransferLength], kInquiryDataLength);
  PutLe32(&block[spt::kTimeOutValue], kInquiryTimeoutSeconds);
  PutLe32(&block[spt::kDataBufferOffset], kInquiryDataOffset);
  PutLe32(&block[spt::kSenseInfoOffset], kInquirySenseOffset);
  std::memcpy(&block[spt::kCdb], kInquiryCdb, sizeof kInquiryCdb);
  // The length field at byte 44 records the full 124 bytes, so the one buffer passed to the
  // control call covers the sense area at 48 and the data area at 66.
  PutLe32(&block[kInquiryBlockLength], kInquiryBlockSize);
  return block;
}

bool CScsiPassThrough::InquireDrive(std::string_view root, std::span<char> vendor, std::span<char> product,
                                    std::span<char> vendorArea) {
  // The sizes are checked before the volume is opened, so short buffers cost no device access and
  // stay untouched.
  if (root.empty() || vendor.size() < kInquiryVendorRoom || product.size() < kInquiryProductRoom ||
      vendorArea.size() < kInquiryVendorAreaRoom)
    return false;
  int lastError = 0;
  // Only the first character goes on, so "E:\" and "E" reach the same volume.
  std::unique_ptr<IVolumeHandle> volume = volumes_.OpenVolume(root[0], lastError);
  if (!volume) return false;
  std::vector<std::uint8_t> block = BuildInquiryBlock();
  if (!volume->ScsiPassThrough(block.data(), block.size(), lastError)) {
    std::printf("error sending IOCTL (%d)\n", lastError);
    std::fflush(stdout);
    return false;
  }
  // Neither the SCSI status nor the sense is looked at: a device that rejects
  // the command still answered, with whatever the data area holds.
  const std::uint8_t* data = &block[kInquiryDataOffset];
  CopyInquiryText(vendor, data + kInquiryVendorOffset, kInquiryVendorRoom);
  CopyInquiryText(product, data + kInquiryProductOffset, kInquiryProductRoom);
  CopyInquiryText(vendorArea, data + kInquiryVendorAreaOffset, kInquiryVendorAreaRoom);
  return true;
}
