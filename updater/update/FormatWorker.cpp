/*
 * Does the formatting on the worker thread. FormatWorker sends MTP players through CWmdmClient and
 * formats other players as a volume: on the XP family through FormatEx, FAT first and FAT32 after,
 * pacing progress notices, elsewhere through the system format dialog for the drive letter. Every
 * path ends in one sink.Done call. CheckMediaManager closes the media manager window and warns
 * about a numbered one still running.
 */
#include "update/FormatWorker.h"

#include "device/WmdmClient.h"
#include "platform/Volumes.h"
#include "platform/WindowFinder.h"
#include "shell/OsKind.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdateContext.h"
#include "shell/WorkerThread.h"

namespace {
constexpr const char* kMediaManagerTitle = "MediaDock";

// The search resumes after the inserted text, so a replacement that contains `what` is not scanned
// again.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

bool FormatOnce(IFormatter& formatter, const std::string& root, const char* fileSystem, const std::string& label,
                const FormatNotice& notice) {
  // Only a kFormatDone callback sets the result, a nonzero argument meaning success.
  int result = -1;   // -1: the formatter reported no result
  formatter.FormatEx(root, kFormatMediaRemovable, fileSystem, label, true, 0,
                     [&](FormatCommand command, std::uint32_t, std::uint32_t argument) {
                       if (command == kFormatDone) result = argument != 0 ? 1 : 0;
                       // Every callback, done or not, runs the notice and hands its value back to
                       // the formatter.
                       return notice();
                     });
  return result == 1;
}

void FormatMtpPlayer(const FormatJob& job, const FormatServices& services, IFormatSink& sink) {
  if (!services.mediaDevices) return sink.Done(false, IDS_MTP_INIT_FAILED);
  CWmdmClient client(*services.mediaDevices, services.osKind);
  client.SetNoticeTarget(services.notices);
  // Left without a result, the page would stay with every button disabled.
  if (!client.Connect()) return sink.Done(false, IDS_MTP_INIT_FAILED);
  sink.ResetBar();
  std::string canonical, model, version, firmwareText, detail;
  std::int32_t dash = 0;
  client.FindPlayer(canonical, model, version, firmwareText, detail, dash, job.catalogueSections);
  // A nonnegative FormatPlayer result counts as formatted.
  sink.Done(client.FormatPlayer() >= 0, 0);
}

void FormatVolume(const FormatJob& job, const FormatServices& services, IFormatSink& sink, CWorkerThread& self) {
  IFormatter* formatter = services.formatter;
  const bool xpFamily = services.osKind == WinXP;
  // Without the format library nothing can be formatted: a failure, not a page left hanging.
  if (!formatter || (xpFamily && !formatter->Bind())) return sink.Done(false, 0);
  sink.ResetBar();
  if (xpFamily) {
    const FormatNotice notice = [&] {
      sink.Progress();
      // Each notice posts one progress step, then pauses for kFormatPacingMs and returns the
      // pause's result.
      return self.Pause(kFormatPacingMs);
    };
    return sink.Done(FormatFatThenFat32(*formatter, job.drivePath, job.modelName, notice), 0);
  }
  const char letter = DriveLetterOf(job.drivePath);
  // The dialog takes a drive index counted from 'A', so "C" gives 2; no drive letter counts as a
  // failure.
  sink.Done(letter && formatter->FormatDialog(letter - 'A') == FormatDialogResult::Formatted, 0);
}
}  // namespace

FormatJob TakeFormatJob(const UpdateContext& ctx) {
  return {ctx.deviceKind, ctx.drivePath, ctx.modelName, ctx.catalogueSections};
}

bool FormatFatThenFat32(IFormatter& formatter, const std::string& root, const std::string& label,
                        const FormatNotice& notice) {
  // FAT32 is tried only when the FAT format fails.
  return FormatOnce(formatter, root, "FAT", label, notice) || FormatOnce(formatter, root, "FAT32", label, notice);
}

int CheckMediaManager(IWindowFinder& windows, IUiPort& ui) {
  // The unnumbered window is asked to close without a prompt; numbered windows 2 to 9 stop the
  // check at the first found, with a warning in which its title replaces "%s".
  if (WindowId dock = windows.Find("", kMediaManagerTitle)) windows.PostClose(dock);
  for (int n = 2; n <= 9; ++n) {
    const std::string title = std::string(kMediaManagerTitle) + " " + std::to_string(n);
    if (!windows.Find("", title)) continue;
    std::string text = LoadString(IDS_APP_RUNNING);
    ReplaceAll(text, "%s", title);
    ui.MessageBox(text, "", MB_OK | MB_ICONWARNING);
    return 1;
  }
  return 0;
}

void FormatWorker(const FormatJob& job, const FormatServices& services, IFormatSink& sink, CWorkerThread& self) {
  if (IsMtpKind(job.deviceKind))
    FormatMtpPlayer(job, services, sink);
  else
    FormatVolume(job, services, sink, self);
}
