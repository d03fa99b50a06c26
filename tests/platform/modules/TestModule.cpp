// A module for the registration tests. One of MODULE_SUCCEEDS, MODULE_FAILS,
// MODULE_SEGV, MODULE_ABORTS, MODULE_HANGS, MODULE_LACKS, MODULE_MARKS picks
// what its registration functions do.
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(MODULE_SUCCEEDS)
extern "C" std::int32_t DllRegisterServer() { return 0; }
extern "C" std::int32_t DllUnregisterServer() { return 1; }   // S_FALSE: still a success

#elif defined(MODULE_FAILS)
// E_FAIL as code written for a 32-bit `long` returns it: positive in a 64-bit long.
extern "C" long DllRegisterServer() { return static_cast<long>(0x80004005UL); }
extern "C" long DllUnregisterServer() { return static_cast<long>(0x80004005UL); }

#elif defined(MODULE_SEGV)
extern "C" std::int32_t DllRegisterServer() {
  std::raise(SIGSEGV);
  return 0;
}
extern "C" std::int32_t DllUnregisterServer() { return DllRegisterServer(); }

#elif defined(MODULE_ABORTS)
extern "C" std::int32_t DllRegisterServer() { std::abort(); }
extern "C" std::int32_t DllUnregisterServer() { std::abort(); }

#elif defined(MODULE_HANGS)
extern "C" std::int32_t DllRegisterServer() {
  for (;;) pause();
}
extern "C" std::int32_t DllUnregisterServer() { return DllRegisterServer(); }

#elif defined(MODULE_LACKS)
extern "C" std::int32_t DllCanUnloadNow() { return 0; }

#elif defined(MODULE_MARKS)
extern "C" const char* CorvanTestDepWord();

namespace {
// Appends "FUNCTION WORD LD_LIBRARY_PATH" to marker.txt in the module's own folder.
std::int32_t Mark(const char* function) {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&Mark), &self) || !self.dli_fname) return -1;
  std::string folder = self.dli_fname;
  folder.erase(folder.find_last_of('/'));
  FILE* out = std::fopen((folder + "/marker.txt").c_str(), "a");
  if (!out) return -1;
  const char* path = std::getenv("LD_LIBRARY_PATH");
  std::fprintf(out, "%s %s %s\n", function, CorvanTestDepWord(), path ? path : "");
  return std::fclose(out) == 0 ? 0 : -1;
}
}  // namespace

extern "C" std::int32_t DllRegisterServer() { return Mark("register"); }
extern "C" std::int32_t DllUnregisterServer() { return Mark("unregister"); }

#else
#error "pick the module's behaviour"
#endif
