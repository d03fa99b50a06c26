#include <sys/utsname.h>

#include <cstdio>

#include "linux/LinuxBackends.h"

namespace {

// The kernel release ("6.1.0-18-amd64") packed like KERNEL_VERSION(a, b, c).
std::uint32_t KernelBuild() {
  utsname names{};
  if (uname(&names) != 0) return 0;
  unsigned major = 0, minor = 0, patch = 0;
  if (std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch) < 1) return 0;
  return (major << 16) + (minor << 8) + (patch > 255 ? 255 : patch);
}

// Programs written for the NT family only need to see a current NT release.
class CLinuxOsVersion : public IOsVersion {
 public:
  std::optional<OsVersionInfo> Query() override {
    OsVersionInfo info;
    info.platformId = kPlatformNT;
    info.major = 10;
    info.minor = 0;
    info.build = KernelBuild();
    return info;
  }
};

}  // namespace

std::unique_ptr<IOsVersion> CreateLinuxOsVersion() { return std::make_unique<CLinuxOsVersion>(); }
