#pragma once
#include <optional>
#include <string>
#include <vector>

// What the command line asks for.
enum class CliCommand { kHelp, kList, kCheck, kUpdate, kSwitchMode, kInstallPackage };

struct CliOptions {
  CliCommand command = CliCommand::kHelp;
  bool recovery = false;    // update: Recovery (format first) in place of Update/Reinstall
  bool reinstall = false;   // update: install the offered firmware even when it is not newer
  bool yes = false;         // every question takes its default answer (Yes/OK, region "ENG")
  bool json = false;        // list, check: one JSON document on stdout
  std::string mode;         // switch-mode: "msc", "mtp" or "pfd"
  std::string packageFile;  // install-package: the zip downloaded by hand
};

struct ParseResult {
  std::optional<CliOptions> options;   // none: `error` tells why (exit status 1)
  std::string error;
};

// The words after the program name.
ParseResult ParseArguments(const std::vector<std::string>& args);

// The text of --help, with the exit statuses.
std::string UsageText();
