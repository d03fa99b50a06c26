/*
 * Holds small process-wide services: the font for each language, the title built from the
 * program's own version, the check for the TV application's mutex, the swap of a newly delivered
 * launcher, and the opening of catalogue addresses. Only CLauncherExchange keeps state, a retry
 * count kept across timer ticks.
 */
#include "shell/AppServices.h"

#include <filesystem>

#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFiles.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UrlText.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kTvAppMutex = "GuavaTV Mutex";
constexpr const char* kTvAppName = "Corvan PocketView Live";
constexpr const char* kNewLauncher = "FwLauncher.ex_";
constexpr const char* kLauncher = "FwLauncher.exe";
constexpr int kMaxLauncherRetries = 10;

// Each "%s" becomes `arg` and every other character is copied as it is. "%%s" gives "%" followed
// by arg, and a trailing lone "%" is kept.
std::string FormatThrice(const std::string& pattern, const std::string& arg) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      out += arg;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}
}  // namespace

// Any code other than the four named here gets the Western default with no CJK face.
UiFont ChooseUiFont(const std::string& code) {
  if (SameText(code, "kor")) return {"굴림", 1, 12, "Noto Sans CJK KR"};
  if (SameText(code, "jpn")) return {"MS Ｐゴシック", 128, 12, "Noto Sans CJK JP"};
  // Chinese keeps the Western face for its Latin letters, as the system does.
  if (SameText(code, "chs")) return {"Ms Sans Serif", 1, 16, "Noto Sans CJK SC"};
  if (SameText(code, "cht")) return {"Ms Sans Serif", 1, 16, "Noto Sans CJK TC"};
  return {"Ms Sans Serif", 1, 16, ""};
}

std::string GetUpdaterTitle(IFileVersion& files, int withName) {
  auto version = files.Read(files.OwnProgramPath());
  if (!version) return {};
  return withName == 1 ? "Corvan Firmware Updater v" + version->Text() : version->Text();
}

int CheckConflictingTvApp(INamedMutexes& mutexes, IUiPort& ui) {
  if (auto mutex = mutexes.Create(kTvAppMutex, true); !mutex || !mutex->AlreadyExisted()) return 0;
  ui.MessageBox(FormatThrice(LoadString(IDS_APP_RUNNING), kTvAppName), "", MB_OK | MB_ICONWARNING);
  ui.CloseHost();
  return 1;
}

// "C:\Prog\x.exe" gives "C:\Prog", "C:x.exe" gives "C:", and a bare name comes back whole.
std::string ProgramFolder(const std::string& path) {
  auto cut = path.find_last_of("\\/");
  if (cut == std::string::npos) cut = path.rfind(':');
  return cut == std::string::npos ? path : path.substr(0, cut);
}

int FinishLauncherUpdate(const std::string& programPath) {
  const fs::path folder = ProgramFolder(programPath);
  const fs::path fresh = folder / kNewLauncher, current = folder / HostProgramName(kLauncher);
  std::error_code ec;
  // With no fresh file nothing is pending, so the call also returns 1 once the swap is done.
  if (!fs::exists(fresh, ec)) return 1;
  if (IsProgramRunning(current.string())) return 0;   // its file cannot be replaced while it runs
  fs::permissions(fresh, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  // The new file goes in by rename: a failed copy leaves the old launcher whole, and the new one is kept.
  if (!CopyFileVerified(fresh.string(), current.string())) return 0;
  fs::remove(fresh, ec);
  return 1;
}

// The exchange runs at most twelve times. Ticks 1 to 11 raise retries_ to 11 and keep the timer,
// and tick 12 sees 11 > 10 and stops it, as does any tick where the exchange returns 1.
bool CLauncherExchange::Tick() {
  if (exchange_() == 1) return false;
  if (retries_ > kMaxLauncherRetries) return false;
  ++retries_;
  return true;
}

bool OpenWebAddress(IShell& shell, const std::string& address) {
  for (const char* scheme : {"http://", "https://"})
    if (StartsWithNoCase(address, scheme)) return shell.Open(address);
  return false;
}

bool OpenCatalogueAddress(IShell& shell, const std::string& address) {
  if (StartsWithNoCase(address, "mailto:")) return shell.Open(PlainMailAddress(address));
  return OpenWebAddress(shell, address);
}
