#pragma once
// Shared by the legacy library's tests: the simulated driver behind the
// library, a temporary current folder for the trace file, and a bounded wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TestUtil.h"
#include "device/OvxLibrary.h"
#include "platform/DeviceIo.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"
#include "sim/SimLegacyPlayers.h"

namespace legacytest {

// The library's trace file in a folder of the test's own; none after it.
class ScopedTraceFile {
 public:
  explicit ScopedTraceFile(const std::string& dir) { OvxSetTraceFile(dir + "/" + kOvxTraceName); }
  ~ScopedTraceFile() { OvxSetTraceFile(""); }
  ScopedTraceFile(const ScopedTraceFile&) = delete;
  ScopedTraceFile& operator=(const ScopedTraceFile&) = delete;
};

class CModelIo : public IDeviceIo {
 public:
  explicit CModelIo(ISimDeviceModel& model) : model_(model) {}
  std::vector<std::string> ListInterfaces(const std::string& classGuid) override {
    return model_.Interfaces(classGuid);
  }
  std::unique_ptr<IDeviceHandle> Open(const std::string& path) override { return model_.Open(path); }

 private:
  ISimDeviceModel& model_;
};

// A world of legacy players bound to the library for one test.
class LegacyWorld : public ::testing::Test {
 protected:
  void Load(const std::string& playersJson) {
    OvxBindDeviceIo(nullptr);   // before the players of an earlier Load go
    world_ = ParseWorld(R"({"legacyPlayers": )" + playersJson + "}", temp_ / "world.json");
    board_ = std::make_shared<CSimDeviceBoard>(*world_);
    players_ = CreateSimLegacyPlayerSet(*world_, board_);
    io_ = std::make_unique<CModelIo>(*players_);
    OvxBindDeviceIo(io_.get());
  }
  void TearDown() override { OvxBindDeviceIo(nullptr); }

  std::string Trace() const { return testutil::ReadFile(temp_ / kOvxTraceName); }

  testutil::TempDir temp_;
  ScopedTraceFile trace_{temp_.path()};
  std::shared_ptr<const SimWorld> world_;
  std::shared_ptr<CSimDeviceBoard> board_;
  std::unique_ptr<ISimLegacyPlayers> players_;
  std::unique_ptr<CModelIo> io_;
};

// True once `done` holds; the bound only keeps a broken run from hanging.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace legacytest
