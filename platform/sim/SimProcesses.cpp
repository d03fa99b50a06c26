/*
 * Keeps the world's processes in a map keyed by pid and ends them only in memory, with one mutex
 * around every call after construction. RequestClose removes a process unless its ignoresClose
 * flag is set. WaitForExit only checks whether the pid is gone. Terminate always removes it. So a
 * close, wait, terminate sequence leaves an ignoring process alive until the terminate.
 */
#include <map>
#include <mutex>

#include "platform/Processes.h"
#include "platform/World.h"

namespace {

// The world's processes, ended by a close request (unless they ignore it) or by Terminate.
class CSimProcesses : public IProcesses {
 public:
  explicit CSimProcesses(const SimWorld& world) {
    // If two world entries share a pid, the later one replaces the earlier.
    for (const SimProcess& p : world.processes) running_[p.pid] = p;
  }

  std::vector<ProcessInfo> List() override {
    std::lock_guard lock(mutex_);
    std::vector<ProcessInfo> list;
    for (const auto& [pid, p] : running_) list.push_back({pid, p.name, p.path, pid});
    return list;
  }

  bool RequestClose(const ProcessInfo& process) override {
    std::lock_guard lock(mutex_);
    const auto p = running_.find(process.pid);
    if (p == running_.end()) return false;
    // An unknown pid gives false, but an ignoring process still gives true, so the caller learns
    // nothing until WaitForExit.
    if (!p->second.ignoresClose) running_.erase(p);
    return true;
  }

  // The timeout is unused: the answer is immediate, true only once the pid has left the map.
  bool WaitForExit(const ProcessInfo& process, int) override {
    std::lock_guard lock(mutex_);
    return running_.count(process.pid) == 0;
  }

  bool Terminate(const ProcessInfo& process) override {
    std::lock_guard lock(mutex_);
    running_.erase(process.pid);
    return true;
  }

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, SimProcess> running_;
};

}  // namespace

std::unique_ptr<IProcesses> CreateSimProcesses(const SimWorld& world) { return std::make_unique<CSimProcesses>(world); }
