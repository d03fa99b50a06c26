#pragma once
// The library's connection, as the exported functions use it.
#include <cstdint>
#include <memory>

#include "device/OvxRecords.h"
#include "platform/DeviceIo.h"

// Handles are shared: the watcher may close them while a call is under way,
// so callers hold their own reference for the length of one call.
std::shared_ptr<IDeviceHandle> OvxPrimaryHandle();
std::shared_ptr<IDeviceHandle> OvxSecondaryHandle();

int OvxConnect();       // Ovx_OpenDevice
void OvxDisconnect();   // Ovx_CloseDevice

// One command on the primary handle: true only when the control call
// succeeds, exactly 264 bytes come back and the status is non-zero.
bool OvxExchange(const OvxRequest& request, OvxResponse& response);

// Appends one line to the trace file (OvxSetTraceFile).
void OvxTrace(const char* line);
