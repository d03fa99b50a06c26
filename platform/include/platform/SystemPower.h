#pragma once
#include <memory>

struct SimWorld;

// Restarting the computer at the user's request.
class ISystemPower {
 public:
  virtual ~ISystemPower() = default;
  // A plain reboot request, with the user's consent asked where the system
  // wants it; false when it was refused or cannot be made.
  virtual bool RequestRestart() = 0;
};

// systemd-logind over the system bus (CORVAN_LOGIND_BUS: another bus address, for tests).
std::unique_ptr<ISystemPower> CreateLogindPower();
// Records the request ("system restart requested"); the world's "restart": "refuse" refuses it.
std::unique_ptr<ISystemPower> CreateSimPower(const SimWorld& world);
