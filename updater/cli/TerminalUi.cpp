/*
 * Implements the logic's UI port on a terminal. Messages and warnings go to the error stream.
 * Yes/no and region questions read one line from the input stream through ReadAnswer, which gives
 * the default under --yes and an empty answer at end of input.
 */
#include "cli/TerminalUi.h"

#include "catalogue/RegionDialogs.h"
#include "platform/AsciiText.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"

std::string WarningMessage(int stringId, const std::string& code) {
  const std::string text = LoadString(stringId);
  return code.empty() ? text : text + "\n\nID = " + Upper(code);
}

std::string CTerminalUi::ReadAnswer(const std::string& prompt, const std::string& byDefault) {
  // Questions go to stderr so that stdout stays the command's answer.
  err_ << prompt << std::flush;
  // Under assumeYes the prompt is still printed, followed by the default as its answer.
  if (assumeYes_) {
    err_ << byDefault << " (--yes)\n";
    return byDefault;
  }
  std::string line;
  if (!std::getline(in_, line)) {
    err_ << "(no answer)\n";
    return "";
  }
  // Answers are trimmed and lower-cased, so " Yes" matches "yes".
  return Lower(Trim(line));
}

int CTerminalUi::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
  const std::string heading = caption.empty() ? "" : caption + ": ";
  // Only the MB_YESNO style asks a question; any other style just prints the text, unless quiet,
  // and reports IDOK.
  if ((style & 0xF) != MB_YESNO) {
    if (!quiet) err_ << heading << text << "\n" << std::flush;
    return IDOK;
  }
  const std::string answer = ReadAnswer(heading + text + " [y/n] ", "y");
  return answer == "y" || answer == "yes" ? IDYES : IDNO;
}

void CTerminalUi::ShowWarning(int stringId, const std::string& code) {
  lastWarning = stringId;
  if (!quiet) err_ << LoadString(IDS_WARNING_CAPTION) << ": " << WarningMessage(stringId, code) << "\n" << std::flush;
}

bool CTerminalUi::ShowPage(int) { return true; }   // the command decides its next step itself

std::string CTerminalUi::AskRegion(int) {
  const std::string answer = ReadAnswer("Which region is the player for: USA or Europe? [usa/europe] ", "usa");
  if (answer == "usa" || answer == "u") return kRegionUsa;
  if (answer == "europe" || answer == "e") return kRegionEurope;
  // An unrecognised or empty answer gives an empty region.
  return "";
}

bool CTerminalUi::Confirm(const std::string& question) {
  const std::string answer = ReadAnswer(question + " [y/n] ", "y");
  return answer == "y" || answer == "yes";
}
