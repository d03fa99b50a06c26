#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ModuleRegistration.h"

// Simulated module registration. The world's "modules" section,
//   {"FILE NAME": "fail" | "crash"}
// makes every call of that module fail (FILE NAME: the last part of the
// path, any letter case). Modules it does not name go to `real`, so real
// modules work in the simulated world too. Every call is printed
// ("module register: PATH" / "module unregister: PATH") and recorded.
class CSimModuleRegistration : public IModuleRegistration {
 public:
  // Throws WorldError when the section is not such an object.
  CSimModuleRegistration(const SimWorld& world, std::unique_ptr<IModuleRegistration> real);
  bool Register(const std::string& hostPath, bool install) override;
  std::vector<std::string> Calls() const;   // the printed lines

 private:
  std::map<std::string, std::string> scripted_;   // lower-case file name -> "fail" / "crash"
  std::unique_ptr<IModuleRegistration> real_;
  mutable std::mutex lock_;
  std::vector<std::string> calls_;
};
