#pragma once
#include <memory>
#include <string>

#include "platform/Platform.h"

// The Linux backends; CreateLinuxPlatform wires them with the XDG folders.
std::unique_ptr<IRegistry> CreateFileRegistry(const std::string& folder);   // one file per root
std::unique_ptr<INamedMutexes> CreateLockFileMutexes(const std::string& lockFolder);
std::unique_ptr<IWindowFinder> CreateX11WindowFinder();   // finds nothing without a display
std::unique_ptr<IOsVersion> CreateLinuxOsVersion();
std::unique_ptr<IFileVersion> CreateElfFileVersion();
std::unique_ptr<ISystemFolders> CreateLinuxSystemFolders(const std::string& dataFolder);
std::unique_ptr<IShell> CreateLinuxShell();
