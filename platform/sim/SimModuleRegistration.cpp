/*
 * Wraps a real module registration: every register or unregister call is recorded and printed,
 * calls for modules the world's "modules" section names fail outright, and the rest reach the real
 * backend when one is given.
 */
#include "sim/SimModuleRegistration.h"

#include <cstdio>

#include "platform/AsciiText.h"
#include "platform/World.h"

namespace {

// Text after the last '/' or '\\': "lib\\a.dll" gives "a.dll".
std::string FileName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CSimModuleRegistration::CSimModuleRegistration(const SimWorld& world, std::unique_ptr<IModuleRegistration> real)
    : real_(std::move(real)) {
  // An absent section reads as an empty object, so nothing is scripted.
  const auto section = world.raw.value("modules", nlohmann::json::object());
  if (!section.is_object()) throw WorldError(world.file, 0, "modules: an object of file name -> \"fail\" or \"crash\"");
  for (const auto& [name, how] : section.items()) {
    if (!how.is_string() || (how != "fail" && how != "crash"))
      throw WorldError(world.file, 0, "modules: \"" + name + "\": \"fail\" or \"crash\"");
    scripted_[Lower(name)] = how.get<std::string>();
  }
}

// Recording and printing come before the scripted check, so failed calls are listed too; without a
// real backend, unnamed modules fail.
bool CSimModuleRegistration::Register(const std::string& hostPath, bool install) {
  const std::string line = std::string(install ? "module register: " : "module unregister: ") + hostPath;
  {
    std::lock_guard guard(lock_);
    calls_.push_back(line);
  }
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
  // A scripted crash ends the module's process, never the caller: it fails the call as well.
  if (scripted_.count(Lower(FileName(hostPath))) != 0) return false;
  return real_ && real_->Register(hostPath, install);
}

std::vector<std::string> CSimModuleRegistration::Calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

std::unique_ptr<IModuleRegistration> CreateSimModuleRegistration(const SimWorld& world) {
  return std::make_unique<CSimModuleRegistration>(world, CreateLinuxModuleRegistration());
}
