#pragma once
// Opening the cache folder's texts with the desktop: never a program.
#include <string>

struct PlatformContext;

// True for a file the system would run as a program: by extension, by its
// first bytes (ELF, "#!") or by an execute bit.
bool IsProgramFile(const std::string& hostPath);

// The one way a file is opened with the desktop's opener (read-me texts):
// false, and nothing opened, for a path without a host place or a program.
bool OpenDocument(PlatformContext& platform, const std::string& systemPath);
