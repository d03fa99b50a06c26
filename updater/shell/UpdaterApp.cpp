/*
 * Runs the updater process once per machine: a named mutex turns away a second start, which only
 * brings the first updater's window to the top. A first start sets the OS kind and the text font,
 * then runs the host dialog modally. Instance() reaches the one live application through a pointer
 * that the constructor sets and the destructor clears.
 */
#include "shell/UpdaterApp.h"

#include "shell/AppFont.h"
#include "shell/OsKind.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"

namespace {
// The live application, set by the constructor and cleared by the destructor.
CUpdaterApp* theApp = nullptr;
}  // namespace

CUpdaterApp::CUpdaterApp(PlatformContext& platform, PageFactory pages, WizardServices services)
    : platform_(platform), pages_(std::move(pages)), services_(std::move(services)) {
  theApp = this;
}

CUpdaterApp::~CUpdaterApp() { theApp = nullptr; }

CUpdaterApp* CUpdaterApp::Instance() { return theApp; }

bool CUpdaterApp::InitInstance(bool* ran) {
  if (ran) *ran = false;
  instanceMutex_ = platform_.mutexes->Create(kInstanceMutexName, false);
  // A mutex that already existed means another updater holds it.
  if (instanceMutex_ && instanceMutex_->AlreadyExisted()) {
    const std::string title = GetUpdaterTitle(*platform_.fileVersion, 1);
    // The first updater's window is found by its title; with an empty title nothing is searched.
    if (WindowId first = title.empty() ? 0 : platform_.windows->Find("", title)) platform_.windows->BringToTop(first);
    return false;
  }
  osKind = GetOsKind(*platform_.os);
  const UiFont font = ChooseUiFont(LoadString(IDS_LANGUAGE_CODE));
  uiFontFace = font.face;
  uiFontCharset = font.charset;
  uiFontHeight = font.height;
  UseAppUiFont(font);
  {
    CUpdaterHostDlg host(platform_, osKind, pages_, services_);
    host.RunModal();
  }
  if (ran) *ran = true;
  return false;
}
