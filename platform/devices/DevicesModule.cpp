/*
 * Exports the versioned entry point that hands a loader the factories for the libmtp and libusb
 * backends.
 */
#include "devices/DevicesModule.h"

extern "C" const DeviceBackends* CorvanDeviceBackends1() {
  // A function-local static keeps the returned pointer valid while the module stays loaded. Each
  // factory releases ownership of its new backend to the caller.
  static const DeviceBackends backends{
      []() -> IMediaDeviceManager* { return NewLibmtpDevices().release(); },
      []() -> IDeviceIo* { return NewLibusbDeviceIo().release(); },
  };
  return &backends;
}
