#pragma once
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "shell/UpdaterHostDlg.h"

// The updater process: one instance, the OS kind, the text font, then the
// wizard's modal run.
class CUpdaterApp {
 public:
  CUpdaterApp(PlatformContext& platform, PageFactory pages, WizardServices services = {});
  ~CUpdaterApp();
  static CUpdaterApp* Instance();

  // False in every case, as the process ends with the wizard's run; `ran`
  // tells whether the wizard ran at all (false: another updater runs).
  bool InitInstance(bool* ran = nullptr);
  int ExitInstance() { return 0; }

  int osKind = 0;
  int uiFontCharset = 1;
  int uiFontHeight = 16;
  std::string uiFontFace;

 private:
  PlatformContext& platform_;
  PageFactory pages_;
  WizardServices services_;
  std::unique_ptr<INamedMutex> instanceMutex_;
};

inline constexpr const char* kInstanceMutexName = "MTPupdater";
