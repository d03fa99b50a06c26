#pragma once
#include <ostream>

#include "cli/CliOptions.h"
#include "device/BulkPlayer.h"
#include "shell/UpdateContext.h"

class CTerminalUi;
struct PlatformContext;

// One run of corvan-update: the record, wired as the wizard's main() wires
// its host, and the wizard's steps from Welcome's Next to the completion page.
class CCliSession {
 public:
  // `terminal`: stdout is a terminal (progress bars in place of plain lines).
  CCliSession(PlatformContext& platform, CTerminalUi& ui, std::ostream& out, bool terminal);
  ~CCliSession();
  CCliSession(const CCliSession&) = delete;
  CCliSession& operator=(const CCliSession&) = delete;

  int Run(const CliOptions& options);   // the exit status

 private:
  int List(bool json);
  int Check(bool json);
  int Update(const CliOptions& options);
  int SwitchMode(const CliOptions& options);
  int InstallPackage(const CliOptions& options);
  int InstallOffered(const CliOptions& options);   // the choice page's buttons, then the work

  int Recognise();
  int NoPlayer();
  int MatchCatalogue();
  int CheckOffer();
  int FindOffer();   // the player, its catalogue and the offer, as the wizard reaches page 105
  int ClassifyCheck(int found);
  int Download();
  int Format(bool assumeYes);
  int Install();

  PlatformContext& platform_;
  CTerminalUi& ui_;
  std::ostream& out_;
  bool terminal_;
  int osKind_;
  CBulkPlayer bulk_;
  int legacyDirectMode_ = 0;
  UpdateContext ctx_;
};
