#pragma once
#include <memory>
#include <string>

#include "platform/Aspi.h"
#include "platform/CodeSignature.h"
#include "platform/DeviceChanges.h"
#include "platform/DeviceIo.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "platform/InfInstaller.h"
#include "platform/Formatter.h"
#include "platform/Internet.h"
#include "platform/MediaDevices.h"
#include "platform/ModuleRegistration.h"
#include "platform/NamedMutex.h"
#include "platform/OsVersion.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SimDeviceBoard.h"
#include "platform/SystemFolders.h"
#include "platform/SystemPower.h"
#include "platform/Volumes.h"
#include "platform/WindowFinder.h"
#include "platform/World.h"

// Every platform service of a program, built once in main() and handed to the logic.
struct PlatformContext {
  std::shared_ptr<const SimWorld> world;   // null on the real machine
  std::string installFolder;               // the programs' own folder, a host path
  std::unique_ptr<IRegistry> registry;
  std::unique_ptr<INamedMutexes> mutexes;
  std::unique_ptr<IWindowFinder> windows;
  std::unique_ptr<IProcesses> processes;
  std::unique_ptr<IOsVersion> os;
  std::unique_ptr<IFileVersion> fileVersion;
  std::unique_ptr<ISystemFolders> folders;
  std::unique_ptr<IShell> shell;
  std::unique_ptr<IInternet> internet;   // the real network in both worlds (tests use a local server)
  std::unique_ptr<IVolumes> volumes;
  std::unique_ptr<IFileSystem> fileSystem;
  std::unique_ptr<IAspiManager> aspi;
  std::unique_ptr<IDosIoctl> dosIoctl;
  std::unique_ptr<IMediaDeviceManager> mediaDevices;
  std::unique_ptr<IDeviceIo> deviceIo;
  std::shared_ptr<CSimDeviceBoard> simDevices;   // the simulated players; null on the real machine
  std::unique_ptr<IDeviceChanges> deviceChanges;
  std::unique_ptr<IFormatter> formatter;
  std::unique_ptr<ICodeSignature> signature;
  std::unique_ptr<IModuleRegistration> modules;
  std::unique_ptr<ISystemPower> power;
  std::unique_ptr<IInfInstaller> infInstaller;

  bool Simulated() const { return world != nullptr; }
  std::string CacheFolder() const { return GetCacheFolder(*registry, *folders); }
};

// CORVAN_WORLD set: the simulated backends on that world (throws WorldError);
// otherwise the Linux backends.
PlatformContext CreatePlatform();
PlatformContext CreateLinuxPlatform();
PlatformContext CreateSimPlatform(std::shared_ptr<const SimWorld> world);
