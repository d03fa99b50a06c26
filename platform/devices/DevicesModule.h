#pragma once
// libmtp and libusb are a module of their own, loaded from the programs'
// folder when a player is first looked for: linked into the programs, they
// would be loaded before every start, ahead of the first page.
#include <memory>

#include "platform/DeviceIo.h"
#include "platform/MediaDevices.h"

inline constexpr const char* kDevicesModuleFile = "libcorvan-devices.so";
// The number is the interfaces': it changes with IMediaDeviceManager, IDeviceIo
// or DeviceBackends, so that a program and a module of another build fail to
// load, not crash.
inline constexpr const char* kDevicesModuleEntry = "CorvanDeviceBackends1";

// New backends that the caller owns.
struct DeviceBackends {
  IMediaDeviceManager* (*newMediaDevices)();
  IDeviceIo* (*newDeviceIo)();
};

extern "C" {
using DeviceBackendsFn = const DeviceBackends* (*)();
__attribute__((visibility("default"))) const DeviceBackends* CorvanDeviceBackends1();
}

std::unique_ptr<IMediaDeviceManager> NewLibmtpDevices();
std::unique_ptr<IDeviceIo> NewLibusbDeviceIo();
