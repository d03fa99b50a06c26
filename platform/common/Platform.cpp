/*
 * Assembles the PlatformContext of backends, either the Linux ones or simulated ones built from
 * the SimWorld loaded from the file named by CORVAN_WORLD. Per-user data lives in "Corvan" folders
 * under the XDG config, cache and data homes. Several backends take another by reference, so
 * creation order matters. The window finder comes before processes, and volumes come before the
 * file system, device changes and formatter.
 */
#include "platform/Platform.h"

#include <cstdlib>

#include "linux/LinuxBackends.h"
#include "platform/HostFolders.h"
#include "sim/SimBackends.h"

namespace {
constexpr const char* kProgramFolder = "Corvan";
std::string CorvanFolder(const std::string& base) { return base + "/" + kProgramFolder; }
}  // namespace

std::unique_ptr<INamedMutexes> CreateUserMutexes() {
  // With XDG_RUNTIME_DIR "/run/user/1000", the first folder is "/run/user/1000/Corvan-locks".
  return CreateLockFileMutexes(RuntimeFolder(std::string(kProgramFolder) + "-locks"),
                               CorvanFolder(CacheHome()) + "/locks");
}

PlatformContext CreateLinuxPlatform() {
  PlatformContext p;
  p.registry = CreateFileRegistry(CorvanFolder(ConfigHome()) + "/registry");
  p.mutexes = CreateUserMutexes();
  p.windows = CreateX11WindowFinder();
  p.processes = CreateLinuxProcesses(*p.windows);
  p.os = CreateLinuxOsVersion();
  p.fileVersion = CreateElfFileVersion();
  p.folders = CreateLinuxSystemFolders(CorvanFolder(DataHome()));
  p.shell = CreateLinuxShell();
  p.internet = CreateCurlInternet();
  p.volumes = CreateLinuxVolumes();
  p.installFolder = OwnInstallFolder();
  // Needs the volumes and installFolder set just above.
  p.fileSystem = CreateHostFileSystem(*p.volumes, p.installFolder);
  p.aspi = CreateLinuxAspi();
  p.dosIoctl = CreateLinuxDosIoctl();
  p.mediaDevices = CreateLibmtpDevices();
  p.deviceIo = CreateLinuxDeviceIo();
  p.deviceChanges = CreateLinuxDeviceChanges(*p.volumes);
  p.formatter = CreateLinuxFormatter(*p.volumes);
  p.signature = CreateCodeSignature();
  p.modules = CreateLinuxModuleRegistration();
  p.power = CreateLogindPower();
  p.infInstaller = CreateLinuxInfInstaller();
  return p;
}

PlatformContext CreateSimPlatform(std::shared_ptr<const SimWorld> world) {
  PlatformContext p;
  p.world = world;
  p.registry = CreateSimRegistry(*world);
  // The simulated mutexes are also given a lock-file backend.
  p.mutexes = CreateSimMutexes(*world, CreateUserMutexes());
  p.windows = CreateSimWindowFinder(*world, CreateX11WindowFinder());
  p.processes = CreateSimProcesses(*world);
  p.os = CreateSimOsVersion(*world);
  p.fileVersion = CreateSimFileVersion(*world, CreateElfFileVersion());
  p.folders = CreateSimSystemFolders(*world);
  p.shell = std::make_unique<CSimShell>();
  p.internet = CreateCurlInternet();
  // One shared board is handed to every simulated device backend below, so they all see the same
  // devices.
  p.simDevices = std::make_shared<CSimDeviceBoard>(*world);
  p.volumes = CreateSimVolumes(*world, p.simDevices);
  // A world's own install folder takes precedence over the executable's folder.
  p.installFolder = world->installFolder.empty() ? OwnInstallFolder() : world->installFolder;
  p.fileSystem = CreateHostFileSystem(*p.volumes, p.installFolder);
  p.aspi = CreateSimAspi(*world);
  p.dosIoctl = CreateSimDosIoctl(*world);
  p.mediaDevices = CreateSimMediaDevices(*world, p.simDevices);
  p.deviceIo = CreateSimDeviceIo(*world, p.simDevices);
  p.deviceChanges = CreateSimDeviceChanges(*world, p.simDevices);
  p.formatter = CreateSimFormatter(*world, p.simDevices);
  p.signature = CreateSimCodeSignature(*world);
  p.modules = CreateSimModuleRegistration(*world);
  p.power = CreateSimPower(*world);
  p.infInstaller = CreateSimInfInstaller(*world);
  return p;
}

PlatformContext CreatePlatform() {
  const std::string world = Setting("CORVAN_WORLD", "");
  // An unset or empty CORVAN_WORLD picks the Linux backends.
  return world.empty() ? CreateLinuxPlatform() : CreateSimPlatform(LoadWorld(world));
}
