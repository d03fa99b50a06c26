#pragma once
#include <scsi/sg.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/ScsiPassThroughBlock.h"

// The SG_IO call on an open device: 0, or -1 with errno set. A seam, so
// tests see the header that would be sent and answer without a device.
using SgIoCall = std::function<int(int fd, sg_io_hdr_t& header)>;
int SystemSgIo(int fd, sg_io_hdr_t& header);

// The SG_IO header for a checked pass-through request whose areas lie in `block`:
// the data and sense go straight into the block's areas.
sg_io_hdr_t MakeSgIoHeader(const PassThroughRequest& request, std::uint8_t* block);

// Sends a pass-through block with SG_IO and writes the SCSI status, the sense
// length and the bytes moved back into its header, as the system's port
// driver does. False with `lastError` (errno) when the call fails or the
// block is malformed (EINVAL).
bool SendPassThrough(int fd, std::uint8_t* block, std::size_t size, const SgIoCall& call, int& lastError);
