#include "update/FormatWorker.h"

#include "device/WmdmClient.h"
#include "platform/Volumes.h"
#include "platform/WindowFinder.h"
#include "shell/Messages.h"
#include "shell/OsKind.h"
#include "shell/PercentBar.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "update/FormatPage.h"

namespace {
constexpr int IDS_MTP_INIT_FAILED = 166;
constexpr int IDS_MEDIA_MANAGER_RUNNING = 286;
constexpr const char* kMediaManagerTitle = "MediaDock";

bool IsMtpPlayer(int deviceKind) { return deviceKind == 1 || deviceKind == 4; }

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

void ResetBar(CFormatPage& page) {
  RunOnUiThread([&page] {
    if (CPercentBar* bar = page.Bar()) {
      bar->setRange(0, 10);
      bar->setValue(0);
      bar->SetText("0 %");
      bar->repaint();
    }
  });
}

void PostDone(CFormatPage& page, bool ok) { PostWizardMessage(&page, UM_FORMAT_DONE, ok ? 1 : 0, 0); }

bool FormatOnce(IFormatter& formatter, const std::string& root, const char* fileSystem, const std::string& label) {
  FormatState().formatResult = -1;
  formatter.FormatEx(root, kFormatMediaRemovable, fileSystem, label, true, 0, FormatCallback);
  return FormatState().formatResult == 1;
}

void FormatMtpPlayer(CFormatPage& page, CUpdaterHostDlg& host) {
  CWmdmClient client(*host.Platform().mediaDevices, host.OsKind());
  client.SetNoticeWindow(&page);
  if (!client.Connect()) {
    host.Ui().MessageBox(LoadString(IDS_MTP_INIT_FAILED), "", MB_OK);
    // Left alone, the page would stay with every button disabled.
    PostDone(page, false);
    return;
  }
  ResetBar(page);
  std::string canonical, model, version, firmwareText, detail;
  std::int32_t dash = 0;
  client.FindPlayer(canonical, model, version, firmwareText, detail, dash, host.Context().catalogueSections);
  PostDone(page, client.FormatPlayer() >= 0);
}

void FormatVolume(CFormatPage& page, CUpdaterHostDlg& host) {
  IFormatter* formatter = host.Platform().formatter.get();
  const bool xpFamily = host.OsKind() == WinXP;
  // Without the format library nothing can be formatted: a failure, not a page left hanging.
  if (!formatter || (xpFamily && !formatter->Bind())) return PostDone(page, false);
  ResetBar(page);
  const UpdateContext& ctx = host.Context();
  if (xpFamily) return PostDone(page, FormatFatThenFat32(*formatter, ctx.drivePath, ctx.modelName));
  const char letter = DriveLetterOf(ctx.drivePath);
  PostDone(page, letter && formatter->FormatDialog(letter - 'A') == FormatDialogResult::Formatted);
}
}  // namespace

CFormatState& FormatState() {
  static CFormatState state;
  return state;
}

bool FormatCallback(FormatCommand command, std::uint32_t, std::uint32_t argument) {
  CFormatPage* page = FormatState().formatPage;
  SendWizardMessage(page, UM_FORMAT_PROGRESS, 0, 0);
  if (command == kFormatDone) FormatState().formatResult = argument != 0 ? 1 : 0;
  return !FormatState().stopRequested;
}

bool FormatFatThenFat32(IFormatter& formatter, const std::string& root, const std::string& label) {
  return FormatOnce(formatter, root, "FAT", label) || FormatOnce(formatter, root, "FAT32", label);
}

int CheckMediaManager(IWindowFinder& windows, IUiPort& ui) {
  if (WindowId dock = windows.Find("", kMediaManagerTitle)) windows.PostClose(dock);
  for (int n = 2; n <= 9; ++n) {
    const std::string title = std::string(kMediaManagerTitle) + " " + std::to_string(n);
    if (!windows.Find("", title)) continue;
    std::string text = LoadString(IDS_MEDIA_MANAGER_RUNNING);
    ReplaceAll(text, "%s", title);
    ui.MessageBox(text, "", MB_OK | MB_ICONWARNING);
    return 1;
  }
  return 0;
}

void FormatWorker(CFormatPage& page) {
  CUpdaterHostDlg& host = page.Host();
  if (IsMtpPlayer(host.Context().deviceKind)) FormatMtpPlayer(page, host);
  else FormatVolume(page, host);
}
