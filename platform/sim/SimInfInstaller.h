#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/InfInstaller.h"
#include "platform/World.h"

// Simulated INF installation. The world's "drivers" section,
//   {"FILE NAME": "fail" | MILLISECONDS}
// makes the installation of that INF fail, or take that long before it ends
// (FILE NAME: the last part of the path, any letter case). Every
// installation is printed ("driver install: PATH") and recorded when it ends.
class CSimInfInstaller : public IInfInstaller {
 public:
  // Throws WorldError when the section is not such an object.
  explicit CSimInfInstaller(const SimWorld& world);
  bool Install(const std::string& infHostPath) override;
  std::vector<std::string> Installed() const;   // host paths, in order

 private:
  std::map<std::string, std::string> failing_;   // lower-case file names
  std::map<std::string, int> durationsMs_;
  mutable std::mutex lock_;
  std::vector<std::string> installed_;
};
