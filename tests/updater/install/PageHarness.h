#pragma once
// The wizard host on a simulated world, with a player's volume E: and an
// MTP folder, the package in the cache folder, and OK clicked on every box.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/BoxAnswerer.h"
#include "Pages.h"
#include "TestUtil.h"
#include "device/BulkPlayer.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "shell/Messages.h"
#include "shell/UpdaterHostDlg.h"

namespace install {

constexpr int kWaitMs = 20000;   // only keeps a broken run from hanging

using BoxAnswerer = testutil::CBoxAnswerer;

class PageTest : public testing::Test {
 protected:
  // The world's device sections (JSON members, without braces) and the host on it.
  void StartWorld(const std::string& devices = R"("volumes": [{"letter": "E", "folder": "e"}])") {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string json = R"({"os": {"platform": "nt", "major": 5, "minor": 1}, "files": [{"path": ")" + exe +
                             R"(", "version": "2.6.0.0"}], )" + devices + "}";
    std::filesystem::create_directories(temp / "e");
    host.reset();   // a host never outlives its platform
    platform = std::make_unique<PlatformContext>(CreateSimPlatform(ParseWorld(json, temp / "world.json")));
    bulk = std::make_unique<CBulkPlayer>(*platform->deviceIo);
    host = std::make_unique<CUpdaterHostDlg>(*platform, 5, MakePageFactory(*bulk, legacyDirectMode));
  }
  UpdateContext& Ctx() { return host->Context(); }
  CWizardPage* Page(int id) { return host->Page(id); }
  std::filesystem::path CacheHost() { return platform->fileSystem->HostPath(platform->CacheFolder()); }
  void Package(const std::string& inf, const std::vector<std::string>& names) {
    std::filesystem::create_directories(CacheHost());
    testutil::WriteFile(CacheHost() / "firmware.inf", inf);
    for (const auto& name : names) testutil::WriteFile(CacheHost() / name, "data of " + name);
  }
  bool WaitForPage(int id) {
    return QTest::qWaitFor([&] { return host->GetCurrentPage() == Page(id); }, kWaitMs);
  }

  testutil::TempDir temp;
  testutil::ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  testutil::ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  testutil::ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "runtime"};
  int legacyDirectMode = 0;
  std::unique_ptr<PlatformContext> platform;
  std::unique_ptr<CBulkPlayer> bulk;
  std::unique_ptr<CUpdaterHostDlg> host;
  BoxAnswerer answerer;
};

}  // namespace install
