/*
 * Deletes a program file unless some process is running it. A file counts as running when a
 * process's /proc/PID/exe link equals the file's canonical path.
 */
#include "platform/ProgramFiles.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool IsProgramRunning(const std::string& hostPath) {
  std::error_code ec;
  // The path is resolved through symlinks, so a program started through a link still matches. If
  // /proc cannot be listed, the loop sees nothing and the file counts as not running.
  const fs::path target = fs::weakly_canonical(hostPath, ec);
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only the all-digit entries of /proc are processes, and one whose exe link cannot be read is
    // skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkEc;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", linkEc);
    if (!linkEc && exe == target) return true;
  }
  return false;
}

bool DeleteProgramFile(const std::string& hostPath) {
  if (IsProgramRunning(hostPath)) return false;
  std::error_code ec;
  return fs::remove(hostPath, ec) && !ec;
}
