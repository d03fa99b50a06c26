// The INF installer on Linux: the INF's USB hardware ids become a udev rules
// file with TAG+="uaccess", and udev is asked to apply it to the devices that
// are already plugged in. Writing the rules folder needs administrator
// rights: where we lack them, each step goes through pkexec.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "linux/RunProgram.h"
#include "linux/UdevRules.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/HostFolders.h"
#include "platform/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

// PlaceWithPkexec gives its own message only for these statuses; any other non-zero status leaves
// only Install's general message.
constexpr int kPkexecMissing = -1;
constexpr int kPkexecDismissed = 126;   // the user closed the password question
constexpr int kPkexecRefused = 127;     // not authorised

// The mask keeps the result at four lowercase digits, as idVendor reads in sysfs: 0x4C5 gives
// "04c5", and 0x104C5 gives "04c5" as well.
std::string Hex4(unsigned value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
  return text;
}

// A private file with the text, readable by all as a rules file must be.
std::string WriteTemporary(const std::string& text) {
  // mkstemp replaces the XXXXXX inside the buffer, so it needs path's writable data.
  std::string path = fs::temp_directory_path() / "corvan-rules-XXXXXX";
  CUniqueFd fd(::mkstemp(path.data()));
  if (fd.Get() < 0) return {};
  // mkstemp creates the file as 0600, and the mode is widened before any text is written. A short
  // write counts as a failure and removes the file.
  const bool ok = ::fchmod(fd.Get(), 0644) == 0 &&
                  ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!ok) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

class CUdevInfInstaller : public IInfInstaller {
 public:
  explicit CUdevInfInstaller(UdevRulesSettings settings) : settings_(std::move(settings)) {}

  // Returns false for an unreadable INF, a failed temporary file or a failed placement; a failure
  // while applying the rules does not change the result.
  bool Install(const std::string& infHostPath) override {
    const std::string infName = fs::path(infHostPath).filename().string();
    const std::string text = ReadInfFile(infHostPath);
    if (text.empty()) {
      std::fprintf(stderr, "driver %s: cannot be read\n", infHostPath.c_str());
      return false;
    }
    const std::vector<UsbId> ids = UsbHardwareIds(text);
    if (ids.empty()) return true;   // names no USB device: nothing to grant
    const std::string temporary = WriteTemporary(UdevRulesText(ids, infName));
    if (temporary.empty()) return false;
    // "W60.inf" in rulesFolder "/etc/udev/rules.d" gives "/etc/udev/rules.d/71-corvan-w60.rules".
    const std::string target = settings_.rulesFolder + "/" + UdevRulesFileName(infName);
    // A rules folder that does not exist fails access(), so a non-root user goes through pkexec
    // even where create_directories could have made the folder.
    const bool privileged = ::geteuid() == 0 || ::access(settings_.rulesFolder.c_str(), W_OK) == 0;
    const bool placed = privileged ? PlaceDirectly(temporary, target) : PlaceWithPkexec(temporary, target);
    ::unlink(temporary.c_str());
    if (!placed) {
      std::fprintf(stderr, "driver %s: the rules file %s could not be written\n", infName.c_str(), target.c_str());
      return false;
    }
    ApplyRules(privileged);
    return true;
  }

 private:
  bool PlaceDirectly(const std::string& temporary, const std::string& target) {
    std::error_code ignored;
    // Errors are ignored here: if the folder is still missing, CopyFileVerified fails and reports
    // it.
    fs::create_directories(settings_.rulesFolder, ignored);
    return CopyFileVerified(temporary, target);
  }

  bool PlaceWithPkexec(const std::string& temporary, const std::string& target) {
    // install -D creates missing parent folders as root, and -m sets the mode of the copy whatever
    // the source's mode is.
    const int status = RunProgram({settings_.pkexec, "install", "-D", "-m", "0644", temporary, target}, true);
    if (status == kPkexecMissing)
      std::fprintf(stderr,
                   "Installing %s needs administrator rights, and %s is not available: "
                   "run the installation as root.\n",
                   target.c_str(), settings_.pkexec.c_str());
    else if (status == kPkexecDismissed || status == kPkexecRefused)
      std::fprintf(stderr, "Installing %s needs administrator rights, which were not given.\n", target.c_str());
    return status == 0;
  }

  // udev reads changed rules files by itself; already plugged devices need a trigger.
  void ApplyRules(bool privileged) {
    // The trigger is limited to the usb subsystem, the only subsystem the rules match.
    const std::vector<std::string> trigger = {settings_.udevadm, "trigger", "--subsystem-match=usb"};
    if (privileged) {
      // Only the privileged path reloads the rules explicitly; the exit statuses of both commands
      // are ignored.
      RunProgram({settings_.udevadm, "control", "--reload-rules"});
      RunProgram(trigger);
      return;
    }
    std::vector<std::string> args = {settings_.pkexec};
    args.insert(args.end(), trigger.begin(), trigger.end());
    RunProgram(args, true);
  }

  UdevRulesSettings settings_;
};

}  // namespace

// Each setting keeps its default from UdevRulesSettings unless its environment variable overrides
// it.
UdevRulesSettings UdevRulesSettings::FromEnvironment() {
  UdevRulesSettings s;
  s.rulesFolder = Setting("CORVAN_UDEV_RULES_DIR", s.rulesFolder);
  s.pkexec = Setting("CORVAN_PKEXEC", s.pkexec);
  s.udevadm = Setting("CORVAN_UDEVADM", s.udevadm);
  return s;
}

std::string UdevRulesFileName(const std::string& infName) {
  // Every character outside a-z, 0-9, '-' and '_' becomes '_': "My Drv.INF" gives the stem
  // "my_drv" and the name "71-corvan-my_drv.rules".
  std::string stem = Lower(fs::path(infName).stem().string());
  for (char& c : stem) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) c = '_';
  }
  return "71-corvan-" + stem + ".rules";
}

// One rule line per id, in the given order, so a repeated id repeats its line. DEVTYPE usb_device
// limits the rules to whole devices rather than their interfaces.
std::string UdevRulesText(const std::vector<UsbId>& ids, const std::string& infName) {
  std::string out = "# Access for the user at the seat to the Corvan USB devices that " + infName +
                    " names.\n# Written by the Corvan driver preparation; replaced when it runs again.\n";
  for (const UsbId& id : ids) {
    out += "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"" + Hex4(id.vendor) +
           "\", ATTR{idProduct}==\"" + Hex4(id.product) + "\", TAG+=\"uaccess\"\n";
  }
  return out;
}

std::unique_ptr<IInfInstaller> CreateUdevInfInstaller(UdevRulesSettings settings) {
  return std::make_unique<CUdevInfInstaller>(std::move(settings));
}

std::unique_ptr<IInfInstaller> CreateLinuxInfInstaller() {
  return CreateUdevInfInstaller(UdevRulesSettings::FromEnvironment());
}
