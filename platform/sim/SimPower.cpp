// Simulated restart: the world's "restart": "refuse" refuses it.
#include <cstdio>

#include "platform/SystemPower.h"
#include "platform/World.h"

namespace {

class CSimPower : public ISystemPower {
 public:
  // "restart" is "refuse" or absent; anything else throws WorldError, so that a
  // misspelt refusal never passes as consent.
  explicit CSimPower(const SimWorld& world) {
    const auto it = world.raw.find("restart");
    if (it == world.raw.end()) return;
    if (*it != "refuse") throw WorldError(world.file, 0, "restart: only \"refuse\" is known");
    refuse_ = true;
  }

  bool RequestRestart() override {
    std::fputs(refuse_ ? "system restart refused\n" : "system restart requested\n", stdout);
    std::fflush(stdout);
    return !refuse_;
  }

 private:
  bool refuse_ = false;
};

}  // namespace

std::unique_ptr<ISystemPower> CreateSimPower(const SimWorld& world) { return std::make_unique<CSimPower>(world); }
