#pragma once
// (placeholder: the MTP engineer owns this header)
#include <memory>

struct SimWorld;
class CSimDeviceBoard;

// The media device manager: MTP devices, their properties and storage.
class IMediaDeviceManager {
 public:
  virtual ~IMediaDeviceManager() = default;
};

std::unique_ptr<IMediaDeviceManager> CreateLibmtpDevices();
std::unique_ptr<IMediaDeviceManager> CreateSimMediaDevices(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
