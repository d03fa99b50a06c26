#pragma once
#include <string>

class IProcesses;

// Ends a running program by its name ("CorvanFirmwareUpdater.exe"): the
// first process whose program name, else whose full path, matches without
// regard to case is asked to close, waited for up to `timeoutMs`, and
// killed if it is still there. False when none matches or it cannot be ended.
bool CloseByName(IProcesses& processes, const std::string& programName, int timeoutMs);
