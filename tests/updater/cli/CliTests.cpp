/*
 * Exercises the command-line front end without a player or network. ParseArguments turns arguments
 * into a command with flags or an error text. Package outcomes map to exit statuses that UsageText
 * must list. The tests also cover the progress texts, CProgressPrinter's choice of when to print,
 * and CTerminalUi answering questions from its streams. Output goes to string streams and time
 * comes from an injected clock, so every expected line is exact.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalUi.h"
#include "update/PackageWorker.h"

namespace {

// In rows with ok false, the remaining fields are value-initialised and never compared.
struct ArgsCase {
  std::vector<std::string> args;
  bool ok;
  CliCommand command;
  bool recovery, reinstall, yes, json;
};

TEST(CliOptions, ParsesCommandsAndOptionsAndRefusesWhatDoesNotBelong) {
  // Options may come before or after the command, --help overrides any command, flags outside
  // their command are refused, and --recovery and --reinstall together are refused.
  const ArgsCase cases[] = {
      {{"list"}, true, CliCommand::kList, false, false, false, false},
      {{"list", "--json"}, true, CliCommand::kList, false, false, false, true},
      {{"--json", "check"}, true, CliCommand::kCheck, false, false, false, true},
      {{"update", "--recovery", "--yes"}, true, CliCommand::kUpdate, true, false, true, false},
      {{"update", "-y", "--reinstall"}, true, CliCommand::kUpdate, false, true, true, false},
      {{"update", "--help"}, true, CliCommand::kHelp, false, false, false, false},
      {{"-h"}, true, CliCommand::kHelp, false, false, false, false},
      {{}, false, {}, {}, {}, {}, {}},
      {{"install"}, false, {}, {}, {}, {}, {}},
      {{"list", "check"}, false, {}, {}, {}, {}, {}},
      {{"update", "--force"}, false, {}, {}, {}, {}, {}},
      {{"check", "--recovery"}, false, {}, {}, {}, {}, {}},
      {{"update", "--json"}, false, {}, {}, {}, {}, {}},
      {{"update", "--recovery", "--reinstall"}, false, {}, {}, {}, {}, {}},
      {{"-"}, false, {}, {}, {}, {}, {}},
      {{"switch-mode", "pfd", "--yes"}, true, CliCommand::kSwitchMode, false, false, true, false},
      {{"switch-mode"}, false, {}, {}, {}, {}, {}},
      {{"switch-mode", "ums"}, false, {}, {}, {}, {}, {}},
      {{"switch-mode", "msc", "mtp"}, false, {}, {}, {}, {}, {}},
      {{"switch-mode", "msc", "--recovery"}, false, {}, {}, {}, {}, {}},
  };
  for (const ArgsCase& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const ParseResult r = ParseArguments(c.args);
    // When parsing fails where it should succeed, the parser's error text is printed.
    ASSERT_EQ(r.options.has_value(), c.ok) << r.error;
    if (!c.ok) {
      EXPECT_FALSE(r.error.empty());
      continue;
    }
    EXPECT_EQ(r.options->command, c.command);
    // Flags are not checked for help, since --help overrides what came with it.
    if (c.command == CliCommand::kHelp) continue;
    EXPECT_EQ(r.options->recovery, c.recovery);
    EXPECT_EQ(r.options->reinstall, c.reinstall);
    EXPECT_EQ(r.options->yes, c.yes);
    EXPECT_EQ(r.options->json, c.json);
  }
}

TEST(CliExitStatus, PackageOutcomesMapToTheirStatus) {
  struct Case {
    PackageOutcome outcome;
    int status;
  } cases[] = {
      {{0, true, 1, 0}, kExitDone},
      {{0, true, 0, kPackageNoSpace}, kExitNoRoom},
      {{0, true, 0, kPackageConnectionLost}, kExitServer},
      {{IDS_DOWNLOAD_FAILED, true, 0, 0}, kExitPackage},
      {{0, false, 0, 0}, kExitPackage},   // stopped without a result
  };
  // The fourth outcome field, lParam, holds the package error code and labels each failing case.
  for (const Case& c : cases) EXPECT_EQ(ExitForPackageOutcome(c.outcome), c.status) << c.outcome.lParam;
  // Every status a script may meet is documented in --help.
  for (int status : {kExitDone, kExitUsage, kExitNoPlayer, kExitServer, kExitNoUpdate, kExitNoRoom, kExitPackage,
                     kExitFormat, kExitInstall, kExitNoAccess, kExitCancelled, kExitSetup})
    EXPECT_NE(UsageText().find("\n  " + std::string(status < 10 ? " " : "") + std::to_string(status) + "  "),
              std::string::npos) << status;
}

TEST(CliProgress, RateAndTimeTexts) {
  EXPECT_EQ(RateText(800), "800 B/s");
  // 1536 bytes per second is 1.5 KB, shown with one decimal. 800 stays in plain bytes.
  EXPECT_EQ(RateText(1536), "1.5 KB/s");
  EXPECT_EQ(RateText(3.0 * 1024 * 1024), "3.0 MB/s");
  EXPECT_EQ(RateText(-1), "-- B/s");
  EXPECT_EQ(DurationText(0), "0:00");
  EXPECT_EQ(DurationText(6.2), "0:07");   // rounded up: never "0:00" while bytes remain
  // 754 seconds is 12 * 60 + 34. From an hour up, as with 3723 = 1:02:03, an hour field is added.
  EXPECT_EQ(DurationText(754), "12:34");
  EXPECT_EQ(DurationText(3723), "1:02:03");
  EXPECT_EQ(DurationText(-1), "--:--");
  EXPECT_EQ(DurationText(1.0 / 0.0), "--:--");
}

TEST(CliProgress, TransferLineShowsBarPercentRateAndTimeLeft) {
  // 524288 bytes in 2.0 s is 262144 B/s, shown as 256.0 KB/s. The remaining 524288 bytes take 2 s
  // at that rate, and 50 % fills 5 of the 10 marks.
  EXPECT_EQ(TransferLine(512 * 1024, 1024 * 1024, 2.0, 10), "[#####.....]  50 %  256.0 KB/s  0:02 left");
  // With no time elapsed there is no rate, so both rate and time left show dashes.
  EXPECT_EQ(TransferLine(0, 1000, 0, 4), "[....]   0 %  -- B/s  --:-- left");
  EXPECT_EQ(TransferLine(1000, 1000, 1.0, 4), "[####] 100 %  1000 B/s  0:00 left");
  // Unknown length and more bytes than announced stay within the bar.
  EXPECT_EQ(TransferLine(10, 0, 1.0, 4).substr(0, 12), "[....]   0 %");
  EXPECT_EQ(TransferLine(2000, 1000, 1.0, 4).substr(0, 12), "[####] 100 %");
  // Sizes beyond 2^63 do not overflow the percentage.
  EXPECT_EQ(TransferLine(~0ULL / 2, ~0ULL, 1.0, 4).substr(0, 12), "[#...]  49 %");
  // 2 of 5 steps is 40 %, filling 2 of 5 marks.
  EXPECT_EQ(StepLine(2, 5, 5), "[##...]  40 %  step 2 of 5");
  EXPECT_EQ(StepLine(0, 0, 5), "[.....]   0 %  step 0 of 0");
}

TEST(CliProgress, PlainLinesOnePerTenPercentAndPerStep) {
  std::ostringstream out;
  double now = 0;
  {
    // false selects plain output. The clock returns now, which the loop sets to pos / 100, so
    // every reading is 100 B/s.
    CProgressPrinter printer(out, false, "download", [&now] { return now; });
    // 41 calls in 25-byte steps, of which only the first and each new tenth print.
    for (std::uint64_t pos = 0; pos <= 1000; pos += 25) {
      now = static_cast<double>(pos) / 100;
      printer.Bytes(pos, 1000);
    }
  }
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);   // 0 %, 10 % .. 100 %
  EXPECT_NE(text.find("download: 0 % (0 of 1000 bytes"), std::string::npos);
  EXPECT_NE(text.find("download: 50 % (500 of 1000 bytes, 100 B/s)\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);

  std::ostringstream steps;
  {
    // No clock is passed here; step lines carry no rate.
    CProgressPrinter printer(steps, false, "install");
    printer.Steps(0, 2);
    printer.Steps(1, 2);
    printer.Steps(1, 2);   // repeated: no new line
    printer.Steps(2, 2);
  }
  EXPECT_EQ(steps.str(), "install: step 0 of 2\ninstall: step 1 of 2\ninstall: step 2 of 2\n");
}

TEST(CliProgress, TerminalRedrawsOneLineAndEndsIt) {
  std::ostringstream out;
  double now = 0;
  {
    // true selects terminal output, which redraws one line with carriage returns.
    CProgressPrinter printer(out, true, "download", [&now] { return now; });
    printer.Bytes(0, 100);
    now = 0.01;
    printer.Bytes(10, 100);   // too soon after the last draw
    now = 1;
    printer.Bytes(50, 100);
    printer.Bytes(100, 100);   // the end is always drawn
  }
  const std::string text = out.str();
  // Three draws: 0, 50 and 100, since 10 came too soon. The line is ended once.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_NE(text.find("100 %  100 B/s  0:00 left\n"), std::string::npos);
}

TEST(CliTerminalUi, QuestionsTakeTheDefaultWithYesAndNoWithoutAnAnswer) {
  struct Case {
    bool assumeYes;
    std::string input;
    int answer;
    std::string region;
  } cases[] = {
      {true, "", IDYES, "ENG"},
      {false, "y\neurope\n", IDYES, "FRE"},
      {false, " YES \nUSA\n", IDYES, "ENG"},
      {false, "n\nmars\n", IDNO, ""},
      {false, "", IDNO, ""},   // stdin closed: nothing is agreed to
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    std::ostringstream out, err;
    CTerminalUi ui(in, out, err, c.assumeYes);
    // With assumeYes the question takes its default. Otherwise a y or a padded YES agrees, and n
    // or closed input gives IDNO.
    EXPECT_EQ(ui.MessageBox("Go on?", "", MB_YESNO), c.answer);
    // The region answer is read from the next input line: europe gives FRE, USA gives ENG, and an
    // unknown answer gives an empty region.
    EXPECT_EQ(ui.AskRegion(136), c.region);
    EXPECT_EQ(out.str(), "");   // stdout stays the command's answer
  }
}

TEST(CliTerminalUi, WarningsCarryTheUpperCasedCodeAndAreRemembered) {
  std::istringstream in;
  std::ostringstream out, err;
  CTerminalUi ui(in, out, err, false);
  // The code is passed in lower case and must appear upper-cased in the warning text on stderr.
  ui.ShowWarning(IDS_NO_SPACE, "corvan_a20");
  EXPECT_EQ(ui.lastWarning, IDS_NO_SPACE);
  EXPECT_NE(err.str().find("\n\nID = CORVAN_A20\n"), std::string::npos);
  // With an empty code the message carries no ID line.
  EXPECT_EQ(WarningMessage(IDS_NO_SPACE, "").find("ID ="), std::string::npos);
}

}  // namespace
