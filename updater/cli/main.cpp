// corvan-update: the firmware updater on the command line.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalUi.h"
#include "device/OvxLibrary.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  const ParseResult parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "corvan-update: " << parsed.error << "\n\n" << UsageText();
    return kExitUsage;
  }
  const CliOptions& options = *parsed.options;
  if (options.command == CliCommand::kHelp) {
    std::cout << UsageText();
    return kExitDone;
  }
  PlatformContext platform;
  try {
    platform = CreatePlatform();
  } catch (const WorldError& e) {
    std::cerr << "corvan-update: " << e.what() << "\n";
    return kExitSetup;
  }
  OvxBindDeviceIo(platform.deviceIo.get());
  OvxSetTraceFile(platform.fileSystem->HostPath(platform.CacheFolder() + "\\" + kOvxTraceName));
  // A JSON answer owns stdout: whatever the platform prints meanwhile (a simulated
  // shell's "open" lines) goes to stderr.
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  const int answerFd = options.json ? dup(STDOUT_FILENO) : -1;
  if (answerFd >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  std::ostringstream answer;
  int status = kExitDone;
  {
    CTerminalUi ui(std::cin, std::cout, std::cerr, options.yes);
    CCliSession session(platform, ui, answerFd >= 0 ? answer : std::cout, terminal);
    status = session.Run(options);
  }
  if (answerFd >= 0) {
    std::cout.flush();
    std::fflush(stdout);
    dup2(answerFd, STDOUT_FILENO);
    close(answerFd);
    std::cout << answer.str() << std::flush;
  }
  OvxBindDeviceIo(nullptr);   // ends a numbered-device connection before its port goes
  return status;
}
