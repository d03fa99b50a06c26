#pragma once
// A player drive E: with the free space a test gives it, and no volumes to list.
#include <optional>

#include "platform/Volumes.h"

namespace package_test {

class FakeVolumes : public IVolumes {
 public:
  std::optional<DiskSpace> space;
  std::vector<VolumeInfo> List() override { return {}; }
  std::optional<DiskSpace> GetDiskSpace(char letter) override { return letter == 'E' ? space : std::nullopt; }
  std::unique_ptr<IVolumeHandle> OpenVolume(char, int& lastError) override {
    lastError = 2;
    return nullptr;
  }
};

}  // namespace package_test
