// corvan-regmodule: the child side of module registration (see RegModule.h).
#include "regmodule/RegModule.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "register") != 0 && std::strcmp(argv[2], "unregister") != 0)) {
    std::fprintf(stderr, "usage: %s MODULE register|unregister\n", kRegModuleProgram);
    return kRegModuleUsage;
  }
  // A bare name would send dlopen through the library search path.
  std::string path = argv[1];
  if (path.find('/') == std::string::npos) path = "./" + path;
  const bool install = std::strcmp(argv[2], "register") == 0;
  const char* function = install ? "DllRegisterServer" : "DllUnregisterServer";

  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "%s: %s\n", kRegModuleProgram, dlerror());
    return kRegModuleCannotLoad;
  }
  void* symbol = dlsym(module, function);
  if (!symbol) {
    std::fprintf(stderr, "%s: %s has no %s\n", kRegModuleProgram, path.c_str(), function);
    return kRegModuleNoFunction;
  }
  // The result is a 32-bit code even where the module declares it `long`:
  // 0x80004005 must read as negative on LP64 as well.
  const std::int32_t result = reinterpret_cast<std::int32_t (*)()>(symbol)();
  if (result < 0) {
    std::fprintf(stderr, "%s: %s of %s returned 0x%08X\n", kRegModuleProgram, function, path.c_str(),
                 static_cast<unsigned>(result));
    return kRegModuleFailed;
  }
  return kRegModuleDone;
}
