/*
 * Loads a shared library from the program's install folder and looks up one entry in it. A failure
 * is printed on standard error and also handed back in the caller's string.
 */
#include "linux/OwnModule.h"

#include <dlfcn.h>

#include <cstdio>

#include "platform/FileSystem.h"

void* OwnModuleEntry(const char* file, const char* entry, const char* what, std::string& error) {
  const std::string path = OwnInstallFolder() + "/" + file;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* found = module ? dlsym(module, entry) : nullptr;
  if (found) return found;
  // dlerror gives the reason from whichever of dlopen or dlsym failed; when it has none, the path
  // stands in the message instead.
  const char* why = dlerror();
  error = std::string("the ") + what + " module cannot be loaded: " + (why ? why : path);
  std::fprintf(stderr, "%s\n", error.c_str());
  return nullptr;
}
