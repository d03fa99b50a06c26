#pragma once
#include <memory>
#include <string>

struct SimWorld;

// Registration of a shared library the update list marks as a module: its
// exported "DllRegisterServer" or "DllUnregisterServer", called with no
// arguments, succeeds when the result is not negative.
class IModuleRegistration {
 public:
  virtual ~IModuleRegistration() = default;
  // `install`: register, else unregister. False when the module cannot be
  // loaded, lacks the function, fails, or crashes.
  virtual bool Register(const std::string& hostPath, bool install) = 0;
};

// Each call in a child process of its own, so that a crashing or hanging
// module cannot stop the caller halfway.
std::unique_ptr<IModuleRegistration> CreateLinuxModuleRegistration();
// Records each call ("module register: PATH" / "module unregister: PATH");
// the world's "modules" may make a module's calls fail.
std::unique_ptr<IModuleRegistration> CreateSimModuleRegistration(const SimWorld& world);
