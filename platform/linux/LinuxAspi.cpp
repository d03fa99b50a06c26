// Neither the ASPI manager nor the virtual DOS driver exists on Linux: the
// system's NT-family path (the storage pass-through) is the one that works here.
#include "platform/Aspi.h"

namespace {

class CAbsentAspi : public IAspiManager {
 public:
  bool Load() override { return false; }
  void Unload() override {}
  std::uint32_t GetASPI32SupportInfo() override { return std::uint32_t{srb::SS_NO_ASPI} << 8; }
  std::uint32_t SendASPI32Command(void*) override { return srb::SS_NO_ASPI; }
  CHandleTable& Handles() override { return handles_; }

 private:
  CHandleTable handles_;
};

class CAbsentDosDriver : public IDosIoctl {
 public:
  std::unique_ptr<IDosDriverHandle> Open() override { return nullptr; }
  CHandleTable& Handles() override { return handles_; }

 private:
  CHandleTable handles_;
};

}  // namespace

std::unique_ptr<IAspiManager> CreateLinuxAspi() { return std::make_unique<CAbsentAspi>(); }
std::unique_ptr<IDosIoctl> CreateLinuxDosIoctl() { return std::make_unique<CAbsentDosDriver>(); }
