#include <cstdio>
#include <exception>

#include "DriverPreparation.h"

extern "C" __attribute__((visibility("default"))) int SetupDriver(void) {
  // The installer only needs the call to return: nothing may escape into it.
  try {
    PrepareDriver();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "driver preparation: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "driver preparation: stopped\n");
  }
  return 1;
}
