#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"

// The simulated backends. Services the real machine also has (our own
// mutexes and windows, program files) fall through to the real backend.
std::unique_ptr<IRegistry> CreateSimRegistry(const SimWorld& world);
std::unique_ptr<INamedMutexes> CreateSimMutexes(const SimWorld& world,
                                                std::unique_ptr<INamedMutexes> real);
std::unique_ptr<IWindowFinder> CreateSimWindowFinder(const SimWorld& world,
                                                     std::unique_ptr<IWindowFinder> real);
std::unique_ptr<IOsVersion> CreateSimOsVersion(const SimWorld& world);
std::unique_ptr<IFileVersion> CreateSimFileVersion(const SimWorld& world,
                                                   std::unique_ptr<IFileVersion> real);
std::unique_ptr<ISystemFolders> CreateSimSystemFolders(const SimWorld& world);

// Records what was opened and started, and prints it on standard output.
class CSimShell : public IShell {
 public:
  bool Open(const std::string& fileOrAddress) override;
  bool Start(const std::string& program, const std::vector<std::string>& args) override;
  std::vector<std::string> Opened() const;
  std::vector<std::string> Started() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> opened_;
  std::vector<std::string> started_;
};
