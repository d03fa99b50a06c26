#pragma once
#include <memory>
#include <string>

#include "platform/Platform.h"

// The Linux backends; CreateLinuxPlatform wires them with the XDG folders.
std::unique_ptr<IRegistry> CreateFileRegistry(const std::string& folder);   // one file per root
// Lock files in `lockFolder`, or in `fallbackFolder` while the first is not
// privately the user's (a symlink, another's, writable by others).
std::unique_ptr<INamedMutexes> CreateLockFileMutexes(const std::string& lockFolder,
                                                     const std::string& fallbackFolder = {});
// The lock-file mutexes in the user's one lock folder.
std::unique_ptr<INamedMutexes> CreateUserMutexes();
std::unique_ptr<IWindowFinder> CreateX11WindowFinder();   // finds nothing without a display
std::unique_ptr<IOsVersion> CreateLinuxOsVersion();
std::unique_ptr<IFileVersion> CreateElfFileVersion();
std::unique_ptr<ISystemFolders> CreateLinuxSystemFolders(const std::string& dataFolder);
std::unique_ptr<IShell> CreateLinuxShell();
