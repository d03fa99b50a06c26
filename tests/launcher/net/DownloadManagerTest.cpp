// The self-update run against nginx: the host list (beside the launcher or
// from the server), the update list, the download of what is newer, and
// its check by size and digest, on the simulated platform.
#include <QTest>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include "DownloadManager.h"
#include "FileDigest.h"
#include "QtEventLoop.h"
#include "TestUtil.h"
#include "platform/Platform.h"
#include "platform/World.h"
#include "support/NginxServer.h"

namespace {

// View records every callback, so the tests can check what the window was told: whether it was
// shown, the file names, the progress range and position, the listed version, the end, and any
// hang.
struct View : ILauncherView {
  bool shown = false, finished = false, hung = false;
  std::vector<std::string> files;
  std::string mainVersion;
  std::uint64_t total = 0, position = 0;
  void ShowWindow() override { shown = true; }
  void FileStarted(const std::string& name) override { files.push_back(name); }
  void ProgressRange(std::uint64_t t) override { total = t; }
  void ProgressPos(std::uint64_t p) override { position = p; }
  void MainVersion(const std::string& v) override { mainVersion = v; }
  void Finished() override { finished = true; }
  void ConnectionHung() override { hung = true; }
};

class DownloadManagerTest : public testing::Test {
 protected:
  // The launcher's folder holds an updater of `installed` version.
  void SetUp() override { std::filesystem::create_directories(temp / "app"); }
  // Start builds a simulated world whose install folder is temp/app and whose updater file reports
  // the installed version and the test's public key, then runs the manager until the view hears
  // Finished, failing after 20 s.
  void Start(const std::string& installed) {
    // The programs' folder: its "CorvanFirmwareUpdater.exe" is the host file "CorvanFirmwareUpdater".
    testutil::WriteFile(temp / "app/CorvanFirmwareUpdater", "old updater");
    const std::string json = R"({"os": {"platform": "nt", "major": 10}, "folders": {"install": ")" + (temp / "app") +
                             R"("}, "files": [{"path": ")" + (temp / "app/CorvanFirmwareUpdater") +
                             R"(", "version": ")" + installed + R"("}], "signingKey": ")" + PublicKey() + R"("})";
    platform = std::make_unique<PlatformContext>(CreateSimPlatform(ParseWorld(json, temp / "world.json")));
    // Members are destroyed in reverse order, so manager goes before platform, the context it was
    // built from.
    manager = std::make_unique<CDownloadManager>(*platform, loop, view,
                                                 ManagerSettings{temp / "app", "127.0.0.1", testutil::NginxPort()});
    manager->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.finished; }, 20000));
  }
  // An update list that offers an updater of version 2.6.0.1 with these bytes.
  void Serve(const std::string& dir, const std::string& bytes, const std::string& md5) {
    // Both files go under nginx's document root at dir/update/firmwareupdater/xp/eng, the path the
    // manager is expected to request.
    testutil::PutDocFile(dir + "/update/firmwareupdater/xp/eng/CorvanFirmwareUpdater.exe", bytes);
    testutil::PutDocFile(dir + "/update/firmwareupdater/xp/eng/update.inf",
                         "0|CorvanFirmwareUpdater.exe|2.6.0.1|0|$INSTDIR|./|0|0|0|" + md5 + "||0|" +
                             std::to_string(bytes.size()) + "\r\n");
  }
  // The bytes with the test key's signature appended, as the maker publishes them.
  std::string Signed(const std::string& bytes) {
    // PublicKey is called first so the key file exists before signing; its return value is not
    // needed here.
    PublicKey();   // makes the key pair
    testutil::WriteFile(temp / "signed", bytes);
    // corvan-sign rewrites temp/signed with the signature appended, and the file is then read
    // back.
    EXPECT_EQ(std::system((std::string(kSignTool) + " sign " + Key() + " " + (temp / "signed") + " >/dev/null").c_str()), 0);
    return testutil::ReadFile(temp / "signed");
  }
  std::string Key() { return temp / "test-key.pem"; }
  std::string PublicKey() {
    // The key pair is made once per test, and later calls only reread the public half.
    if (!std::filesystem::exists(Key())) {
      EXPECT_EQ(std::system((std::string(kSignTool) + " keygen " + Key() + " > " + (temp / "public")).c_str()), 0);
    }
    // Trailing whitespace, such as the tool's final newline, is removed so the key fits inside the
    // JSON string.
    std::string key = testutil::ReadFile(temp / "public");
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
    return key;
  }
  static constexpr const char* kSignTool = CORVAN_BIN_DIR "/corvan-sign";

  std::string Md5(const std::string& bytes) {
    testutil::WriteFile(temp / "md5", bytes);
    // FileMd5Hex works on a path, so the bytes are written to a file first.
    return FileMd5Hex(temp / "md5");
  }
  std::string WorkFile(const std::string& name) {
    // WorkFolder is a simulated path with backslashes, and HostPath maps it to the real file on
    // disk.
    return platform->fileSystem->HostPath(manager->WorkFolder() + "\\" + name);
  }

  testutil::TempDir temp;
  // The XDG variables send cache, data and config into the temporary folder for as long as the
  // test runs.
  testutil::ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  testutil::ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  CQtEventLoop loop;
  View view;
  std::unique_ptr<PlatformContext> platform;
  std::unique_ptr<CDownloadManager> manager;
};

TEST_F(DownloadManagerTest, NewerUpdaterIsDownloadedCheckedAndInstalled) {
  const std::string updater = Signed(std::string(300000, 'u'));
  Serve("lm1", updater, Md5(updater));
  testutil::WriteFile(temp / "app/dock3.inf", "[CORVAN_DOCK_3]\r\neng = 127.0.0.1/lm1/\r\n");
  Start("2.6.0.0");
  EXPECT_EQ(manager->State(), UpdateState::kDone);
  EXPECT_TRUE(view.shown);
  EXPECT_EQ(view.mainVersion, "2.6.0.1");
  EXPECT_EQ(view.files, std::vector<std::string>{"CorvanFirmwareUpdater.exe"});
  // Range and position both equal the signed file's size, so the whole download was reported.
  EXPECT_EQ(view.total, updater.size());
  EXPECT_EQ(view.position, updater.size());
  EXPECT_TRUE(testutil::ReadFile(temp / "app/CorvanFirmwareUpdater") == updater);
  // The replaced updater is kept in the work folder's cFWOLD folder with a 0_ prefix.
  EXPECT_EQ(testutil::ReadFile(WorkFile("cFWOLD\\0_CorvanFirmwareUpdater.exe")), "old updater");
}

TEST_F(DownloadManagerTest, AnUnsignedUpdaterIsNotInstalled) {
  const std::string updater(1000, 'u');
  // The digest and the size match, so only the missing signature leads to kBadFile, and the old
  // file is left in place.
  Serve("lm5", updater, Md5(updater));
  testutil::WriteFile(temp / "app/dock3.inf", "[CORVAN_DOCK_3]\r\neng = 127.0.0.1/lm5\r\n");
  Start("2.6.0.0");
  EXPECT_EQ(manager->State(), UpdateState::kFailed);
  EXPECT_EQ(manager->Reason(), kBadFile);
  EXPECT_EQ(testutil::ReadFile(temp / "app/CorvanFirmwareUpdater"), "old updater");
}

TEST_F(DownloadManagerTest, NothingNewerStaysHidden) {
  Serve("lm2", "same", Md5("same"));
  testutil::WriteFile(temp / "app/dock3.inf", "[CORVAN_DOCK_3]\r\neng = 127.0.0.1/lm2\r\n");
  Start("2.6.0.1");
  EXPECT_EQ(manager->State(), UpdateState::kDone);
  EXPECT_FALSE(view.shown);
  EXPECT_EQ(view.mainVersion, "2.6.0.1");   // told although it is current
  EXPECT_TRUE(view.files.empty());
}

TEST_F(DownloadManagerTest, HostListFromTheServerAndADamagedDownload) {
  // The list's digest is of other bytes, so the signed download fails its check; with no dock3.inf
  // beside the launcher, the host list is fetched from update/dock/host on the server.
  Serve("lm3", Signed("the new updater"), Md5("something else"));
  testutil::PutDocFile("update/dock/host/dock3.inf", "[CORVAN_DOCK_3]\r\neng = 127.0.0.1/lm3\r\n");
  Start("2.6.0.0");
  EXPECT_EQ(manager->Host(), "127.0.0.1");
  EXPECT_EQ(manager->State(), UpdateState::kFailed);
  EXPECT_EQ(manager->Reason(), kBadFile);
}

TEST_F(DownloadManagerTest, MissingListAndUnknownLanguage) {
  testutil::WriteFile(temp / "app/dock3.inf", "[CORVAN_DOCK_3]\r\neng = 127.0.0.1/nowhere\r\n");
  Start("2.6.0.0");
  EXPECT_EQ(manager->State(), UpdateState::kFailed);
  EXPECT_EQ(manager->Reason(), kNetwork);   // 404 for the list
  // The fixture runs Start a second time, and the view is reset so that Finished from the first
  // run does not end the new wait at once.
  view = View();
  std::filesystem::remove(temp / "app/dock3.inf");
  // The server's host list names only kor, so an eng run finds no host.
  testutil::PutDocFile("update/dock/host/dock3.inf", "[CORVAN_DOCK_3]\r\nkor = 127.0.0.1\r\n");
  Start("2.6.0.0");
  EXPECT_EQ(manager->Reason(), kNoHost);
}

}  // namespace
