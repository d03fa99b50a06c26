/*
 * Finds a running process by program name, first among process names and then among full paths,
 * and ends it by a close request, a bounded wait, and termination as the last step.
 */
#include "ProcessCloser.h"

#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/Processes.h"

bool CloseByName(IProcesses& processes, const std::string& programName, int timeoutMs) {
  const std::string wanted = Upper(HostProgramName(programName));
  const std::vector<ProcessInfo> list = processes.List();
  const ProcessInfo* found = nullptr;
  for (const ProcessInfo& p : list)
    if (!found && Upper(p.name) == wanted) found = &p;
  for (const ProcessInfo& p : list)
    if (!found && Upper(p.path) == wanted) found = &p;
  if (!found) return false;
  processes.RequestClose(*found);
  // Terminate is tried only when the wait ends without the process exiting.
  return processes.WaitForExit(*found, timeoutMs) || processes.Terminate(*found);
}
