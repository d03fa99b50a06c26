#pragma once
// The network library is a module of its own, loaded beside the programs on
// first use: linking it into the programs would load its two dozen libraries
// before every start, ahead of the first page.
#include "platform/Internet.h"

inline constexpr const char* kInternetModuleFile = "libcorvan-internet.so";
// The number is the interface's: it changes with IInternet or InternetSettings,
// so that a program and a module of another build fail to load, not crash.
inline constexpr const char* kInternetModuleEntry = "CorvanCreateInternet1";

// The module's one export: a new session that the caller owns.
extern "C" {
using CreateInternetFn = IInternet* (*)(const InternetSettings* settings);
__attribute__((visibility("default"))) IInternet* CorvanCreateInternet1(const InternetSettings* settings);
}
