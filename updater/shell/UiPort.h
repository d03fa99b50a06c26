#pragma once
#include <cstdint>
#include <string>

// Message-box styles and answers, as the system numbers them.
enum : unsigned { MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40 };
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The system's filter of the package question: description "#" pattern.
inline constexpr const char* kPackageFileFilter = "Update File (*.zip)#*.zip";

// What the logic may ask of the screen. Callable from any thread: a call from
// a worker waits until the user has answered on the user-interface thread.
class IUiPort {
 public:
  virtual ~IUiPort() = default;
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned style) = 0;
  // String `stringId` + "\n\nID = " + upper-cased code (when not empty), caption 139.
  virtual void ShowWarning(int stringId, const std::string& code) = 0;
  virtual bool ShowPage(int dialogId) = 0;
  virtual void PostToPage(int dialogId, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
  virtual void CloseHost() = 0;   // the window-close request to the host
  // Region question 135 (K50) or 136 (J40): "ENG" for USA, "FRE" for Europe, "" when closed otherwise.
  virtual std::string AskRegion(int dialogId) = 0;
  // The open-file question for a firmware package: its full path, "" when the user picked none.
  virtual std::string AskPackageFile() { return ""; }
};
