#pragma once
#include <memory>
#include <string>

// The system's driver INF installer. On Linux a driver is not installed:
// what a user needs is access to the device nodes, so the INF's USB hardware
// ids become a udev rules file that grants the logged-in user access.
class IInfInstaller {
 public:
  virtual ~IInfInstaller() = default;
  // Installs the INF at the host path and returns once that has ended, however
  // long it takes. False: the installation could not be started or failed.
  virtual bool Install(const std::string& infHostPath) = 0;
};

// Where rules files go (CORVAN_UDEV_RULES_DIR), the program that asks for
// administrator rights (CORVAN_PKEXEC) and udev's control program
// (CORVAN_UDEVADM): settings, so tests keep to a folder of their own.
struct UdevRulesSettings {
  std::string rulesFolder = "/etc/udev/rules.d";
  std::string pkexec = "pkexec";
  std::string udevadm = "udevadm";
  static UdevRulesSettings FromEnvironment();
};

struct SimWorld;
// The udev rules installer with the settings of the environment.
std::unique_ptr<IInfInstaller> CreateLinuxInfInstaller();
std::unique_ptr<IInfInstaller> CreateSimInfInstaller(const SimWorld& world);
