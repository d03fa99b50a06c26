#pragma once
#include <functional>
#include <string>

#include "platform/Platform.h"

class IUiPort;

// Small services of the updater process that several parts of the wizard call.

struct UiFont {
  std::string face;
  int charset = 1;    // 1 default, 128 Shift-JIS
  int height = 16;
  // The face for the language's Chinese characters, kana and Hangul where the
  // system's face is missing, so they never come from another language's face.
  std::string cjkFace;
};
UiFont ChooseUiFont(const std::string& languageCode);

// "Corvan Firmware Updater v2.6.0.0" with withName 1, else the bare version; empty without a version.
std::string GetUpdaterTitle(IFileVersion& files, int withName);

// 1 when the maker's TV application holds its mutex: the user is told and the updater closes.
int CheckConflictingTvApp(INamedMutexes& mutexes, IUiPort& ui);

// Puts "FwLauncher.ex_" in place of "FwLauncher.exe" beside the program.
// 1: nothing left to do; 0: the old launcher is still in use, try again later.
int FinishLauncherUpdate(const std::string& programPath);
std::string ProgramFolder(const std::string& programPath);

// The retry rule of the one-second launcher timer: at most twelve tries.
class CLauncherExchange {
 public:
  explicit CLauncherExchange(std::function<int()> exchange) : exchange_(std::move(exchange)) {}
  // One timer tick; false when the timer is to stop.
  bool Tick();

 private:
  std::function<int()> exchange_;
  int retries_ = 0;
};

// Opens an address taken from the catalogue, only when its scheme is http, https or mailto
// (a mail address with its "subject" and "body" fields alone).
bool OpenCatalogueAddress(IShell& shell, const std::string& address);
// The same for web pages alone.
bool OpenWebAddress(IShell& shell, const std::string& address);
