#pragma once
// (placeholder: the volumes engineer owns this header)
#include <memory>

struct SimWorld;

// The ASPI for Win32 manager and the DOS IOCTL of the virtual DOS driver.
class IAspiManager {
 public:
  virtual ~IAspiManager() = default;
};
class IDosIoctl {
 public:
  virtual ~IDosIoctl() = default;
};

std::unique_ptr<IAspiManager> CreateLinuxAspi();   // the module does not exist on Linux
std::unique_ptr<IAspiManager> CreateSimAspi(const SimWorld& world);
std::unique_ptr<IDosIoctl> CreateLinuxDosIoctl();
std::unique_ptr<IDosIoctl> CreateSimDosIoctl(const SimWorld& world);
