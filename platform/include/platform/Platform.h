#pragma once
#include <memory>

#include "platform/FileVersion.h"
#include "platform/Internet.h"
#include "platform/NamedMutex.h"
#include "platform/OsVersion.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SystemFolders.h"
#include "platform/WindowFinder.h"
#include "platform/World.h"

// Every platform service of a program, built once in main() and handed to the logic.
struct PlatformContext {
  std::shared_ptr<const SimWorld> world;   // null on the real machine
  std::unique_ptr<IRegistry> registry;
  std::unique_ptr<INamedMutexes> mutexes;
  std::unique_ptr<IWindowFinder> windows;
  std::unique_ptr<IOsVersion> os;
  std::unique_ptr<IFileVersion> fileVersion;
  std::unique_ptr<ISystemFolders> folders;
  std::unique_ptr<IShell> shell;
  std::unique_ptr<IInternet> internet;   // the real network in both worlds (tests use a local server)

  bool Simulated() const { return world != nullptr; }
  std::string CacheFolder() const { return GetCacheFolder(*registry, *folders); }
};

// CORVAN_WORLD set: the simulated backends on that world (throws WorldError);
// otherwise the Linux backends.
PlatformContext CreatePlatform();
PlatformContext CreateLinuxPlatform();
PlatformContext CreateSimPlatform(std::shared_ptr<const SimWorld> world);
