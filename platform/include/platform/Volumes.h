#pragma once
// (placeholder: the volumes engineer owns this header)
#include <memory>

struct SimWorld;
class CSimDeviceBoard;

// Drive letters, their type, sizes and the storage pass-through control.
class IVolumes {
 public:
  virtual ~IVolumes() = default;
};

std::unique_ptr<IVolumes> CreateLinuxVolumes();
std::unique_ptr<IVolumes> CreateSimVolumes(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board);
