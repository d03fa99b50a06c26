#pragma once
#include <istream>
#include <ostream>
#include <string>

#include "shell/UiPort.h"

// The logic's texts and questions on a terminal. With `assumeYes` every
// question takes the answer the wizard's autopilot gives (Yes/OK, region
// "ENG"); otherwise a question reads a line, and no answer counts as No.
class CTerminalUi : public IUiPort {
 public:
  CTerminalUi(std::istream& in, std::ostream& out, std::ostream& err, bool assumeYes)
      : in_(in), out_(out), err_(err), assumeYes_(assumeYes) {}

  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
  void ShowWarning(int stringId, const std::string& code) override;
  bool ShowPage(int dialogId) override;
  void PostToPage(int, unsigned, std::uintptr_t, std::intptr_t) override {}
  void CloseHost() override { closeRequested = true; }
  std::string AskRegion(int dialogId) override;

  // A yes/no question of our own; false unless answered Yes.
  bool Confirm(const std::string& question);
  // Warnings and messages go to stderr, unless quiet (a JSON answer is on its way).
  bool quiet = false;

  int lastWarning = 0;           // the string id of the latest warning shown
  bool closeRequested = false;   // the logic asked the program to end

 private:
  std::string ReadAnswer(const std::string& prompt, const std::string& byDefault);

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool assumeYes_;
};

// String `stringId`'s text with "\n\nID = CODE" (upper-cased) when the code is not empty.
std::string WarningMessage(int stringId, const std::string& code);
