/*
 * Turns the command-line words into CliOptions and builds the help text. ParseArguments makes one
 * pass over the words. It sets flags, takes the first free word as the command and, for
 * switch-mode and install-package, the next free word as its argument. It then checks which
 * options fit the chosen command. The first problem found ends parsing with a message and no
 * options.
 */
#include "cli/CliOptions.h"

#include "cli/ExitStatus.h"

namespace {

struct CommandName {
  const char* word;
  CliCommand command;
};
// Command words match exactly, case included.
constexpr CommandName kCommands[] = {
    {"list", CliCommand::kList}, {"check", CliCommand::kCheck}, {"update", CliCommand::kUpdate},
    {"switch-mode", CliCommand::kSwitchMode}, {"install-package", CliCommand::kInstallPackage},
    {"help", CliCommand::kHelp}};
constexpr const char* kModes[] = {"msc", "mtp", "pfd"};

ParseResult Error(std::string text) { return {std::nullopt, std::move(text)}; }

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
  CliOptions o;
  std::optional<CliCommand> command;
  bool help = false;
  // Options may come before or after the command. A free word counts as the mode or package file
  // only once the command is known, so "msc switch-mode" fails as an unknown command.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") help = true;
    else if (a == "--yes" || a == "-y") o.yes = true;
    else if (a == "--json") o.json = true;
    else if (a == "--recovery") o.recovery = true;
    else if (a == "--reinstall") o.reinstall = true;
    else if (!a.empty() && a[0] == '-') return Error("unknown option: " + a);
    else if (command == CliCommand::kSwitchMode && o.mode.empty()) o.mode = a;
    else if (command == CliCommand::kInstallPackage && o.packageFile.empty()) o.packageFile = a;
    else if (command) return Error("one command at a time: " + a);
    else {
      for (const CommandName& c : kCommands)
        if (a == c.word) command = c.command;
      if (!command) return Error("unknown command: " + a);
    }
  }
  // --help wins over every check after the loop, so "update --json --help" prints help. An unknown
  // word or option met in the loop still fails first.
  if (help) {
    o.command = CliCommand::kHelp;
    return {o, {}};
  }
  if (!command) return Error("a command is needed: list, check, update, switch-mode or install-package");
  o.command = *command;
  // The checks run in this order, so "list --recovery --reinstall" reports the command mismatch,
  // not the mutual exclusion.
  const bool updating = o.command == CliCommand::kUpdate || o.command == CliCommand::kInstallPackage;
  if (!updating && (o.recovery || o.reinstall))
    return Error("--recovery and --reinstall belong to update and install-package");
  if (o.recovery && o.reinstall) return Error("--recovery and --reinstall exclude each other");
  if (o.json && o.command != CliCommand::kList && o.command != CliCommand::kCheck)
    return Error("--json belongs to list and check");
  if (o.command == CliCommand::kSwitchMode) {
    bool known = false;
    // An empty mode matches none of the words, so "switch-mode" with no mode fails here.
    for (const char* m : kModes) known = known || o.mode == m;
    if (!known) return Error("switch-mode needs the target mode: msc, mtp or pfd");
  }
  if (o.command == CliCommand::kInstallPackage && o.packageFile.empty())
    return Error("install-package needs the package file (.zip)");
  return {o, {}};
}

// The exit statuses are appended from ExitStatusTable rather than written into this literal.
std::string UsageText() {
  return std::string(
             "Usage: corvan-update COMMAND [OPTIONS]\n"
             "\n"
             "Commands:\n"
             "  list                 the connected player: kind, model, firmware version, drive or device\n"
             "  check                what the maker's catalogue offers the player\n"
             "  update               download and install the offered firmware\n"
             "  switch-mode MODE     change the player's firmware mode to msc (MSC(UMS)), mtp or pfd\n"
             "                       (MTP(PFD)), as the catalogue offers it; the player is formatted\n"
             "  install-package FILE install a firmware package (.zip) downloaded by hand\n"
             "\n"
             "Options:\n"
             "  --json               list, check: one JSON document on stdout\n"
             "  --recovery           update, install-package: format the player, then install (Recovery)\n"
             "  --reinstall          update, install-package: install the firmware although it is not newer\n"
             "  -y, --yes            answer every question with its default (Yes/OK, region USA)\n"
             "                       and format without asking\n"
             "  -h, --help           this text\n"
             "\n"
             "Settings: CORVAN_WORLD, CORVAN_WEB_SERVER, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME,\n"
             "XDG_RUNTIME_DIR and the rest of the wizard's settings (see README).\n"
             "\n"
             "Exit statuses:\n") +
         ExitStatusTable();
}
