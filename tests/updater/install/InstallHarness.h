/*
 * Sets up a simulated world in a temporary folder: one volume lettered E and backed by the folder
 * "e", plus a cache folder for the package. SetUp creates both folders and loads the world, and
 * Load can replace it, rebuilding the device board, the volumes and the host file system from new
 * JSON. Package writes "firmware.inf" and the named files into the cache; Run then takes the
 * install job out of the context and runs the worker over the cache and volumes. The worker's
 * calls reach CRecordingSink, which stores each one as a Report, so tests compare sink.reports
 * with an expected list.
 */
#pragma once
// A player's volume E: and a cache folder on disk, the package's
// "firmware.inf", and a sink that records what the worker reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/FileSystem.h"
#include "platform/SimDeviceBoard.h"
#include "platform/Volumes.h"
#include "platform/World.h"
#include "shell/UpdateContext.h"
#include "update/InstallWorker.h"

namespace install {

namespace fs = std::filesystem;

struct Report {
  std::string what;   // "bar", "warn", "finish", "stop", "legacy"
  int value = 0;
  std::string text;
  // Defaulted equality lets EXPECT_EQ compare whole report lists, and the stream operator below
  // prints any that differ.
  bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Report& r) {
  return out << r.what << "(" << r.value << ", \"" << r.text << "\")";
}

class CRecordingSink : public IInstallSink {
 public:
  // Records the reset with its maximum under "reset".
  void ResetBar(int maximum) override { reports.push_back({"reset", maximum, ""}); }
  void SetBar(int position, const std::string& text) override { reports.push_back({"bar", position, text}); }
  void Warn(int stringId) override { reports.push_back({"warn", stringId, ""}); }
  // The success flag goes in value and the warning id, as decimal text, goes in text.
  void Finish(int success, int warningId) override {
    reports.push_back({"finish", success, std::to_string(warningId)});
  }
  // Records one "legacy" report per source, in the order given.
  void StartLegacyUploads(std::vector<std::string> sources) override {
    for (auto& s : sources) reports.push_back({"legacy", 0, s});
  }
  void Pause(int) override {}
  std::vector<Report> reports;
};

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp / "e");
    fs::create_directories(cache);
    Load(R"({"volumes": [{"letter": "E", "folder": "e"}]})");
    ctx.deviceKind = kMassStoragePlayer;
    ctx.drivePath = "E:";
  }
  void Load(const std::string& json) {
    // The host file system is created from *volumes, so it is released before the volumes are
    // replaced.
    files.reset();
    volumes.reset();
    world = ParseWorld(json, temp / "world.json");
    board = std::make_shared<CSimDeviceBoard>(*world);
    volumes = CreateSimVolumes(*world, board);
    files = CreateHostFileSystem(*volumes);
  }
  // The package: "firmware.inf" with the file-set sections and the listed files in the cache.
  void Package(const std::string& inf, const std::vector<std::string>& names) {
    testutil::WriteFile(cache / "firmware.inf", inf);
    for (const auto& name : names) testutil::WriteFile(cache / name, "data of " + name);
  }
  void Run() {
    // Runs the worker synchronously over the job that TakeInstallJob takes from the context, with
    // the cache folder as a string.
    InstallServices services{*files, nullptr, 5, cache.string(), {}, volumes.get()};
    InstallWorker(TakeInstallJob(ctx), services, sink);
  }
  // The path that the given player-relative path has inside the volume's folder "e".
  fs::path OnPlayer(const std::string& path) const { return fs::path(temp.path()) / "e" / path; }

  testutil::TempDir temp;
  fs::path cache = temp / "cache";
  std::shared_ptr<const SimWorld> world;
  std::shared_ptr<CSimDeviceBoard> board;
  std::unique_ptr<IVolumes> volumes;
  std::unique_ptr<IFileSystem> files;
  UpdateContext ctx;
  CRecordingSink sink;
};

}  // namespace install
