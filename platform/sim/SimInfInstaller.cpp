/*
 * Simulates INF installation. The constructor turns the "drivers" section into failing and timed
 * file names. Install looks its file name up in both maps, waits, prints, and records the path
 * under the lock.
 */
#include "sim/SimInfInstaller.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/AsciiText.h"

namespace {
constexpr const char* kSectionShape = "drivers: an object of file name -> \"fail\" or milliseconds";
}  // namespace

CSimInfInstaller::CSimInfInstaller(const SimWorld& world) {
  const auto section = world.raw.value("drivers", nlohmann::json::object());
  if (!section.is_object()) throw WorldError(world.file, 0, kSectionShape);
  for (const auto& [name, how] : section.items()) {
    // Each name takes either "fail" or an unsigned number; anything else, a negative number
    // included, rejects the whole world.
    if (how == "fail") {
      failing_[Lower(name)] = name;
    } else if (how.is_number_unsigned()) {
      durationsMs_[Lower(name)] = how.get<int>();
    } else {
      throw WorldError(world.file, 0, kSectionShape);
    }
  }
}

bool CSimInfInstaller::Install(const std::string& infHostPath) {
  const std::string name = Lower(std::filesystem::path(infHostPath).filename().string());
  if (auto it = durationsMs_.find(name); it != durationsMs_.end())
    std::this_thread::sleep_for(std::chrono::milliseconds(it->second));
  std::printf("driver install: %s\n", infHostPath.c_str());
  std::fflush(stdout);
  std::lock_guard guard(lock_);
  installed_.push_back(infHostPath);
  // A failing installation is still printed and recorded; only its result differs.
  return failing_.count(name) == 0;
}

std::vector<std::string> CSimInfInstaller::Installed() const {
  std::lock_guard guard(lock_);
  return installed_;
}

std::unique_ptr<IInfInstaller> CreateSimInfInstaller(const SimWorld& world) {
  return std::make_unique<CSimInfInstaller>(world);
}
