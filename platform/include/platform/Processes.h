#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IWindowFinder;
struct SimWorld;

// The user's running programs: listed, asked to close, waited for, ended.
struct ProcessInfo {
  std::uint32_t pid = 0;
  std::string name;                 // the program file's name
  std::string path;                 // its full host path
  std::uint64_t startTime = 0;      // tells a process from a later one with the same id
};

class IProcesses {
 public:
  virtual ~IProcesses() = default;
  // The programs of the user running this one (others cannot be closed anyway).
  virtual std::vector<ProcessInfo> List() = 0;
  // The close request of its windows where it has any, else SIGTERM; false when it is gone.
  virtual bool RequestClose(const ProcessInfo& process) = 0;
  // True once it has ended, waiting at most `ms`.
  virtual bool WaitForExit(const ProcessInfo& process, int ms) = 0;
  // SIGKILL; true when it has ended.
  virtual bool Terminate(const ProcessInfo& process) = 0;
};

std::unique_ptr<IProcesses> CreateLinuxProcesses(IWindowFinder& windows);
// The world's processes; each closes on request unless its "onClose" is "ignore".
std::unique_ptr<IProcesses> CreateSimProcesses(const SimWorld& world);
