#pragma once
// (placeholder: the volumes engineer owns this header)
#include <memory>
#include <string>

class IVolumes;

// Paths as the system forms them ("X:\a\b", or a host folder with "\" parts) on the host.
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
};

std::unique_ptr<IFileSystem> CreateHostFileSystem(IVolumes& volumes);
