#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/AspiEvent.h"
#include "platform/AspiRequests.h"
#include "platform/HandleTable.h"

struct SimWorld;

// The ASPI for Win32 manager as its module is seen. Request blocks are laid
// out as in AspiRequests.h; their address fields hold values of Handles().
class IAspiManager {
 public:
  virtual ~IAspiManager() = default;
  // Loads the module and resolves its two entries; false (nothing left
  // loaded) when the module is absent or an entry is missing.
  virtual bool Load() = 0;
  virtual void Unload() = 0;   // pending requests are dropped
  // Low byte: the number of host adapters; second byte: the status.
  virtual std::uint32_t GetASPI32SupportInfo() = 0;
  // Returns the status the request has when the call returns (SS_PENDING while it runs on).
  virtual std::uint32_t SendASPI32Command(void* srb) = 0;
  virtual CHandleTable& Handles() = 0;
};

// "\\.\vwin32" opened; closed when destroyed.
class IDosDriverHandle {
 public:
  virtual ~IDosDriverHandle() = default;
  // The 28-byte register record is input and output; false when the call fails.
  virtual bool Control(std::uint32_t code, void* registers, std::size_t size) = 0;
};

// The virtual DOS driver. EDX of a register record holds a value of Handles().
class IDosIoctl {
 public:
  virtual ~IDosIoctl() = default;
  virtual std::unique_ptr<IDosDriverHandle> Open() = 0;   // null: the driver does not exist
  virtual CHandleTable& Handles() = 0;
};

std::unique_ptr<IAspiManager> CreateLinuxAspi();   // the module does not exist on Linux
std::unique_ptr<IAspiManager> CreateSimAspi(const SimWorld& world);
std::unique_ptr<IDosIoctl> CreateLinuxDosIoctl();
std::unique_ptr<IDosIoctl> CreateSimDosIoctl(const SimWorld& world);
