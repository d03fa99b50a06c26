#pragma once
// The registration helper: `corvan-regmodule PATH register|unregister` loads
// one module in a process of its own and calls its registration function.
// Its exit status is the whole answer; a signal means the module crashed.

constexpr const char* kRegModuleProgram = "corvan-regmodule";

// 1 is left out: sanitizers and runtimes end a process with it on their own.
enum RegModuleExit : int {
  kRegModuleDone = 0,
  kRegModuleUsage = 2,
  kRegModuleCannotLoad = 3,
  kRegModuleNoFunction = 4,
  kRegModuleFailed = 5,   // the function's result was negative
};
