#pragma once
#include <chrono>
#include <string>

#include "platform/ModuleRegistration.h"

// A module call that has not returned by then is taken to hang: its process
// is killed and the call fails.
constexpr std::chrono::milliseconds kModuleCallTimeout{30'000};

// Runs each call through the helper program (regmodule/RegModule.h) in a
// child process, with the module's folder first on LD_LIBRARY_PATH so that
// the libraries beside it are found, as beside a module on its home system.
class CChildModuleRegistration : public IModuleRegistration {
 public:
  // `helper`: host path of the helper program.
  explicit CChildModuleRegistration(std::string helper, std::chrono::milliseconds timeout = kModuleCallTimeout);
  bool Register(const std::string& hostPath, bool install) override;

 private:
  std::string helper_;
  std::chrono::milliseconds timeout_;
};
