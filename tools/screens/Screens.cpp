// Writes every page and window of the wizard and the launcher as a PNG file, for review.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

#include "LauncherDlg.h"
#include "LauncherTexts.h"
#include "Pages.h"
#include "platform/Platform.h"
#include "platform/QtTranslation.h"
#include "shell/AppFont.h"
#include "shell/AppServices.h"
#include "shell/Messages.h"
#include "shell/ShellPages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"

namespace {

QString outDir;

void Save(QWidget& w, const QString& name) {
  QApplication::processEvents();
  const QString file = outDir + "/" + name + ".png";
  std::printf("%s %s\n", w.grab().save(file, "PNG") ? "wrote" : "FAILED", file.toUtf8().constData());
}

void FillSampleRecord(UpdateContext& ctx) {
  ctx.modelName = "Corvan K50";
  ctx.deviceKey = "CORVAN_K50";
  ctx.currentVersion = "1.10";
  ctx.newVersion = "1.23";
  ctx.versionVerdict = kVersionNewer;
  ctx.deviceKind = kMassStoragePlayer;
  ctx.devicePresent = ctx.catalogueMatched = 1;
}

// The pages of a mode change show an MTP Z30 that may move to MSC(UMS) or MTP(PFD).
void FillModeChange(UpdateContext& ctx, int dialogId) {
  ctx.modelName = "Corvan Z30";
  ctx.deviceKind = kMtpPlayer;
  ctx.currentVersion = "3.02";
  ctx.operationKind = kModeChange;
  ctx.canSwitchToMsc = ctx.canSwitchToPfd = 1;
  ctx.mscVersion = "3.01";
  ctx.pfdVersion = "3.02";
  ctx.targetMode = dialogId == IDD_PFD_WARNING ? kTargetPfd : kTargetMsc;
}

bool IsModePage(int dialogId) {
  return dialogId == IDD_MODE_WARNING || dialogId == IDD_MODE_CONFIRM || dialogId == IDD_PFD_WARNING ||
         dialogId == IDD_MODE_SELECT;
}

void SaveMessageBox(CUpdaterHostDlg& host, const std::string& text, int captionId, bool question, const QString& name) {
  QMessageBox box(host.GetCurrentPage());
  box.setWindowTitle(QString::fromStdString(LoadString(captionId)));
  box.setText(QString::fromStdString(text));
  box.setIcon(QMessageBox::Warning);
  box.setStandardButtons(question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  box.show();
  Save(box, name);
}

void SaveLauncherBox(const std::string& text, QMessageBox::Icon icon, bool question, const QString& name) {
  QMessageBox box(icon, QString::fromLatin1(kLauncherCaption), QString::fromStdString(text),
                  question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  box.show();
  Save(box, name);
}

// The launcher while it downloads a newer updater, and its two questions.
void SaveLauncher(PlatformContext& platform) {
  CLauncherDlg window(platform, ManagerSettings{platform.installFolder, "127.0.0.1", 9});
  window.MainVersion("2.7.0.0");
  window.FileStarted("CorvanFirmwareUpdater.exe");
  window.ProgressRange(100);
  window.ProgressPos(40);
  window.ShowWindow();
  Save(window, "launcher-149-downloading");
  SaveLauncherBox(FormatLauncherText(IDS_RESTART_QUESTION, "2.7.0.0"), QMessageBox::Question, true,
                  "launcher-box-restart");
  SaveLauncherBox(LoadLauncherText(IDS_CANNOT_RUN_MAIN), QMessageBox::Critical, false, "launcher-box-cannot-run");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  InstallQtTranslation(qt, Strings());
  outDir = argc > 1 ? argv[1] : "build/screens";
  QDir().mkpath(outDir);
  PlatformContext platform = CreatePlatform();
  // As the updater does at start: the table of the locale decides the language and with it the font.
  const std::string language = LoadString(IDS_LANGUAGE_CODE);
  UseAppUiFont(ChooseUiFont(language));
  std::printf("language %s\n", language.c_str());
  CUpdaterHostDlg host(platform, 5, CreateWizardPage);
  for (CWizardPage* page : host.Pages()) {
    FillSampleRecord(host.Context());   // a failing worker of an earlier page may have reset it
    if (IsModePage(page->DialogId())) FillModeChange(host.Context(), page->DialogId());
    host.ShowPage(page);
    Save(*page, QString("page-%1").arg(page->DialogId()));
  }
  host.ShowPage(host.Page(IDD_WELCOME));
  for (const auto& [content, name] : {std::pair{WhatIsFirmwareWindow(), "window-139-what-firmware"},
                                      std::pair{K50ConnectionStepsWindow(), "window-139-k50-steps"},
                                      std::pair{ModesInfoWindow(IDS_MTP_INFO, language, host.Context().mtpInfoUrl),
                                                "window-139-mtp-info"},
                                      std::pair{ModesInfoWindow(IDS_MODES_INFO, language, host.Context().mtpInfoUrl),
                                                "window-139-modes-info"}}) {
    CInfoWindow window(host, host.GetCurrentPage(), content);
    window.PreparePage();
    window.show();
    Save(window, name);
  }
  CK50StepsDlg steps(host.GetCurrentPage());
  steps.show();
  Save(steps, "window-134-k50-steps");
  SaveMessageBox(host, LoadString(IDS_CANCEL_QUESTION), IDS_CANCEL_CAPTION, true, "box-cancel-question");
  const std::string running = "Corvan PocketView Live";   // a sample of the programs it names
  SaveMessageBox(host, FillText(LoadString(IDS_APP_RUNNING), {running, running, running}), IDS_WARNING_CAPTION, false,
                 "box-warning");
  // The launcher has tables for languages that the wizard has none for.
  InstallQtTranslation(qt, LauncherTable());
  SaveLauncher(platform);
  return 0;
}
