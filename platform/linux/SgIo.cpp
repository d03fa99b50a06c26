/*
 * Turns a checked SCSI pass-through block into a Linux SG_IO request and writes the outcome back
 * into the block. MakeSgIoHeader points the data, CDB and sense pointers at areas inside the
 * block, so the device reads and writes the block directly. SendPassThrough then runs the injected
 * SgIoCall and records the status, sense length and bytes moved.
 */
#include "linux/SgIo.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <climits>

int SystemSgIo(int fd, sg_io_hdr_t& header) { return ioctl(fd, SG_IO, &header); }

namespace {
int Direction(const PassThroughRequest& request) {
  // A zero length means no transfer, whatever the direction flag says.
  if (request.dataTransferLength == 0) return SG_DXFER_NONE;
  switch (request.dataIn) {
    case spt::kDataFromDevice: return SG_DXFER_FROM_DEV;
    case spt::kDataOut: return SG_DXFER_TO_DEV;
    // A direction value that is neither from-device nor out is sent as both directions.
    default: return SG_DXFER_TO_FROM_DEV;
  }
}
}  // namespace

sg_io_hdr_t MakeSgIoHeader(const PassThroughRequest& request, std::uint8_t* block) {
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.dxfer_direction = Direction(request);
  header.cmd_len = request.cdbLength;
  header.mx_sb_len = request.senseInfoLength;
  header.dxfer_len = request.dataTransferLength;
  header.dxferp = request.dataTransferLength != 0 ? block + request.dataBufferOffset : nullptr;
  header.cmdp = block + spt::kCdb;
  header.sbp = request.senseInfoLength != 0 ? block + request.senseInfoOffset : nullptr;
  // Seconds become milliseconds, capped first so that the product fits: 30 gives 30000, and a huge
  // value stops at UINT_MAX/1000 before being multiplied.
  header.timeout = std::min<unsigned>(request.timeOutSeconds, UINT_MAX / 1000) * 1000;
  return header;
}

bool SendPassThrough(int fd, std::uint8_t* block, std::size_t size, const SgIoCall& call, int& lastError) {
  PassThroughRequest request;
  if (!ReadPassThroughRequest(block, size, request)) {
    lastError = EINVAL;
    return false;
  }
  sg_io_hdr_t header = MakeSgIoHeader(request, block);
  // errno is cleared first, so a call that fails without setting it reports EIO.
  errno = 0;
  if (call(fd, header) != 0) {
    lastError = errno != 0 ? errno : EIO;
    return false;
  }
  // The residue is clamped to between 0 and the requested length, so the bytes moved never go
  // negative: 512 requested with a residue of 600 records 0.
  const auto resid = static_cast<std::uint32_t>(std::clamp<long long>(header.resid, 0, header.dxfer_len));
  // The sense length recorded never exceeds the sense area the caller allowed.
  WritePassThroughOutcome(block, header.status, std::min(header.sb_len_wr, header.mx_sb_len),
                          header.dxfer_len - resid);
  return true;
}
