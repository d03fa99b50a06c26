#pragma once
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FileVersion.h"
#include "platform/OsVersion.h"
#include "platform/Registry.h"

// The simulated world: one JSON file that describes the machine the programs
// believe they run on. Sections grow with the simulated services.
struct SimRegistryKey {
  RegRoot root = RegRoot::HKCU;
  std::string path;
  std::map<std::string, RegValue> values;
  KeyAccess access = KeyAccess::Default;
};

struct SimWindow {
  std::string title;
  std::string className;
};

struct SimProcess {
  unsigned pid = 0;
  std::string name;
  std::string path;
  std::vector<std::string> mutexes;   // named mutexes the process holds
  bool ignoresClose = false;          // "onClose": "ignore": only SIGKILL ends it
};

struct SimWorld {
  std::string file;                   // the world file
  std::string folder;                 // its folder: relative paths resolve against it
  std::optional<OsVersionInfo> os;    // empty: the version query fails
  std::vector<SimRegistryKey> registry;
  std::vector<SimWindow> windows;
  std::vector<SimProcess> processes;
  std::map<std::string, FileVersion> fileVersions;   // host path -> version
  std::string installFolder;          // host path of the programs' folder; empty: the running program's
  std::string windowsFolder;          // host paths; empty: under the data folder
  std::string systemFolder;
  nlohmann::json raw;                 // the whole document, for the later sections

  std::string Resolve(const std::string& path) const;   // relative to `folder`
};

// A world that cannot be read or does not describe a world.
struct WorldError : std::runtime_error {
  WorldError(const std::string& file, int line, const std::string& what);
  std::string file;
  int line;   // 0 when not known
};

std::shared_ptr<const SimWorld> LoadWorld(const std::string& file);        // throws WorldError
std::shared_ptr<const SimWorld> ParseWorld(const std::string& text, const std::string& file);
