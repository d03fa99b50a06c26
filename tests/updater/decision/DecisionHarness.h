#pragma once
// A simulated machine with the wizard host, catalogues served by nginx from a
// folder of this test's own, and an answerer for message boxes and region questions.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Pages.h"
#include "TestUtil.h"
#include "platform/AsciiText.h"
#include "platform/Platform.h"
#include "shell/UpdaterHostDlg.h"
#include "sim/SimBackends.h"
#include "support/NginxServer.h"

namespace decision {

constexpr int kWaitMs = 10000;   // only keeps a broken run from hanging
constexpr const char* kOwnVersion = "2.6.0.0";

// Clicks "OK" on every message box and `regionButton` ("1000" USA, "1001"
// Europe) in the region questions; records the message-box texts.
class Answerer {
 public:
  explicit Answerer(std::string regionButton = "1000") : regionButton_(std::move(regionButton)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }
  std::vector<std::string> texts;
  std::vector<std::string> regionDialogs;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      texts.push_back(box->text().toStdString());
      box->buttons().value(0)->click();
    } else if (auto* button = modal->findChild<QPushButton*>(QString::fromStdString(regionButton_))) {
      regionDialogs.push_back(modal->objectName().toStdString());
      button->click();
    }
  }
  std::string regionButton_;
  QTimer timer_;
};

class DecisionTest : public testing::Test {
 protected:
  // The world's device sections (JSON members, without braces) and the host on it.
  void StartWorld(const std::string& devices, int osKind = 5) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string json = R"({"os": {"platform": "nt", "major": 5, "minor": 1}, "files": [{"path": ")" + exe +
                             R"(", "version": ")" + kOwnVersion + "\"}]" + (devices.empty() ? "" : ", " + devices) + "}";
    std::filesystem::create_directories(temp / "e");
    std::filesystem::create_directories(temp / "mtp");
    host.reset();   // a host never outlives its platform
    platform = std::make_unique<PlatformContext>(CreateSimPlatform(ParseWorld(json, temp / "world.json")));
    host = std::make_unique<CUpdaterHostDlg>(*platform, osKind, CreateWizardPage, services);
  }
  // Serves `catalogue` (a fixture name or the text itself) with "@WEB@" as this test's address.
  void Serve(const std::string& catalogue) {
    std::string text = catalogue.find('\n') == std::string::npos
                           ? testutil::ReadFile(std::string(CORVAN_SOURCE_DIR) + "/tests/updater/decision/fixtures/" + catalogue)
                           : catalogue;
    for (auto at = text.find("@WEB@"); at != std::string::npos; at = text.find("@WEB@")) text.replace(at, 5, Web());
    testutil::PutDocFile(folder + "/tools/head_route_firmware.inf", text);
  }
  void PutWeb(const std::string& path, const std::string& bytes) { testutil::PutDocFile(folder + path, bytes); }
  std::string Web() const { return testutil::NginxUrl("/" + folder); }
  UpdateContext& Ctx() { return host->Context(); }
  void Identity(int kind, const std::string& key, const std::string& model = "") {
    Ctx().deviceKind = DeviceKind(kind);
    Ctx().deviceKey = key;
    Ctx().modelName = model;
    Ctx().drivePath = "E:";
    Ctx().devicePresent = 1;
  }
  // A mass-storage player at E: whose files are under temp/e.
  void PutPlayerFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(temp / ("e" + path)).parent_path());
    testutil::WriteFile(temp / ("e" + path), bytes);
  }
  static std::string Volume(std::uint64_t total, std::uint64_t free) {
    return R"("volumes": [{"letter": "E", "folder": "e", "totalBytes": )" + std::to_string(total) +
           R"(, "freeBytes": )" + std::to_string(free) + "}]";
  }
  std::vector<std::string> Opened() { return dynamic_cast<CSimShell&>(*platform->shell).Opened(); }
  bool WaitOpened(const std::string& hostPath) {
    return QTest::qWaitFor([&] { for (auto& o : Opened()) if (o == hostPath) return true; return false; }, kWaitMs);
  }
  std::string Cache() { return platform->CacheFolder(); }

  static std::string FolderName() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    name += std::string("_") + testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      c = std::isalnum(static_cast<unsigned char>(c)) ? LowerChar(c) : '_';
    return "decision/" + name;
  }

  testutil::TempDir temp;
  testutil::ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  testutil::ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  testutil::ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "runtime"};
  std::string folder = FolderName();
  testutil::ScopedEnv web{"CORVAN_WEB_SERVER", testutil::NginxUrl("/" + folder)};
  std::unique_ptr<PlatformContext> platform;
  WizardServices services;   // given to the host StartWorld makes
  std::unique_ptr<CUpdaterHostDlg> host;
};

}  // namespace decision
