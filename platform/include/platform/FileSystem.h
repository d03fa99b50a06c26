#pragma once
#include <memory>
#include <string>

class IVolumes;

// Paths as the system forms them ("X:\a\b", or a host folder with "\" parts) on the host.
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // "X:\a\b" (either case, "\" or "/") -> the volume's folder + "/a/b", never
  // above that folder ("..", as the system does at a drive root, stops
  // there); "" when no volume has the letter. Any other path: "\" -> "/".
  virtual std::string HostPath(const std::string& systemPath) = 0;
};

std::unique_ptr<IFileSystem> CreateHostFileSystem(IVolumes& volumes);
