// Side files: fetched into the cache folder and handed on by kind; nothing
// that would run as a program is ever opened.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <thread>

#include "Pages.h"
#include "TestUtil.h"
#include "catalogue/CatalogueDownload.h"
#include "catalogue/CatalogueDecision.h"
#include "catalogue/SideFiles.h"
#include "platform/Platform.h"
#include "shell/UpdaterHostDlg.h"
#include "sim/SimBackends.h"
#include "support/NginxServer.h"

using testutil::ScopedEnv;
using testutil::TempDir;
namespace fs = std::filesystem;

namespace {

class SideFilesTest : public testing::Test {
 protected:
  // Runs one side-file job synchronously through the host with an nginx address, a kind and an
  // empty third field.
  void Fetch(const std::string& path, int kind) { host->SideFiles().Run({testutil::NginxUrl(path), kind, ""}); }
  // The dynamic_cast on a reference throws std::bad_cast if the platform's shell is not the sim
  // shell.
  std::vector<std::string> Opened() { return dynamic_cast<CSimShell&>(*platform.shell).Opened(); }
  std::string Cache() { return platform.CacheFolder(); }
  // The names are sorted so that comparisons do not depend on the order in which the directory is
  // listed.
  std::vector<std::string> CacheFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Cache())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir temp;
  // These are declared before platform and host so that the sim platform is built with the cache
  // folder inside temp.
  ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "runtime"};
  PlatformContext platform = CreateSimPlatform(ParseWorld("{}", temp / "world.json"));
  // Declared last because it takes the platform by its constructor. The fixture destroys it before
  // the platform.
  std::unique_ptr<CUpdaterHostDlg> host = std::make_unique<CUpdaterHostDlg>(platform, 5, CreateWizardPage);
};

TEST_F(SideFilesTest, EachKindIsHandedOn) {
  testutil::PutDocFile("side/a20.gif", "GIF89a picture");
  testutil::PutDocFile("side/a20_pre_eng.txt", "read me first");
  testutil::PutDocFile("side/a20_post_eng.txt", "read me after");
  testutil::PutDocFile("side/expired_eng.txt", "this updater has expired");
  UpdateContext& ctx = host->Context();

  Fetch("/side/a20.gif", kSidePicture);
  // The picture is stored as the context's backslash path, while the file is checked through the
  // slash path.
  EXPECT_EQ(ctx.productPicturePath.get(), Cache() + "\\a20.gif");
  EXPECT_EQ(testutil::ReadFile(Cache() + "/a20.gif"), "GIF89a picture");

  Fetch("/side/a20_pre_eng.txt", kSideReadmeNow);
  Fetch("/side/expired_eng.txt", kSideExpiryReadme);
  // Readme-now and expiry kinds are opened in fetch order. The earlier picture fetch added nothing
  // to the opened list.
  EXPECT_EQ(Opened(), (std::vector<std::string>{Cache() + "/a20_pre_eng.txt", Cache() + "/expired_eng.txt"}));

  Fetch("/side/a20_post_eng.txt", kSideReadmeLater);
  // The later readme is only recorded in postReadmePath for use after the update.
  EXPECT_EQ(ctx.postReadmePath.get(), Cache() + "\\a20_post_eng.txt");
  EXPECT_EQ(ctx.pictureAnimating, 0);
}

TEST_F(SideFilesTest, FailedDownloadChangesNothing) {
  // A sentinel value that shows a failed picture fetch leaves the earlier path as it was.
  host->Context().productPicturePath = "kept";
  Fetch("/side/missing.gif", kSidePicture);
  Fetch("/side/missing.txt", kSideReadmeLater);
  EXPECT_EQ(host->Context().productPicturePath.get(), "kept");
  EXPECT_TRUE(host->Context().postReadmePath.empty());
  // No partial or empty file may be left behind in the cache.
  EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(SideFilesTest, ProgramsAreNeverOpenedOrKept) {
  // Some names are caught by their extension. The .txt names carry an ELF header or a shebang, so
  // the check must also look at the content, not the name alone.
  const struct {
    const char* name;
    std::string bytes;
  } programs[] = {
      {"setup.exe", "MZ"},
      {"INSTALL.SH", "echo hi"},
      {"player.desktop", "[Desktop Entry]\nExec=sh"},
      {"notes.txt", std::string("\x7f" "ELF\x02\x01\x01", 7)},
      {"readme.txt", "#!/bin/sh\nrm -rf ~\n"},
  };
  for (const auto& p : programs) {
    testutil::PutDocFile(std::string("prog/") + p.name, p.bytes);
    // Each program is fetched as both open-now and keep-for-later; neither kind may open it or
    // leave it in the cache.
    Fetch(std::string("/prog/") + p.name, kSideReadmeNow);
    Fetch(std::string("/prog/") + p.name, kSideReadmeLater);
  }
  EXPECT_TRUE(CacheFiles().empty()) << "a program never stands under a side file's name";
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(host->Context().postReadmePath.empty());
}

TEST_F(SideFilesTest, TwoFetchesOfOneProgramNeverOpenIt) {
  // 2 << 20 is 2097152 bytes of filler after the shebang. This makes each download long enough for
  // the two threads below to overlap on one cache name.
  testutil::PutDocFile("prog/twice.txt", "#!/bin/sh\n" + std::string(2 << 20, '#'));
  // Four rounds of two concurrent fetches of the same name.
  for (int round = 0; round < 4; ++round) {
    std::vector<std::thread> fetches;
    for (int i = 0; i < 2; ++i)
      fetches.emplace_back([&] { Fetch("/prog/twice.txt", kSideReadmeNow); });
    for (auto& fetch : fetches) fetch.join();
  }
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(SideFilesTest, AddressWithoutAFileNameWritesAndDeletesNothing) {
  testutil::WriteFile(Cache() + "/keep.txt", "keep");
  const auto before = CacheFiles();
  // These addresses end in no name, a dot-dot, an encoded dot-dot, or an encoded slash or
  // backslash inside the name. None of them may write a file or remove keep.txt.
  for (const char* path : {"/side/", "/side/..", "/side/%2e%2e", "/side/a%2Fb.txt", "/side/a%5Cb.txt"})
    Fetch(path, kSideReadmeLater);
  EXPECT_EQ(CacheFiles(), before);
  EXPECT_TRUE(host->Context().postReadmePath.empty());
}

// Every file fetched into the cache folder (side files and packages) is named so.
TEST(CacheFileName, LastComponentDecodedAndNeverAPath) {
  const struct {
    const char* url;
    std::optional<std::string> name;
  } cases[] = {
      {"http://h/images/a20.gif", "a20.gif"},
      {"http://h/readme/a%20b_eng.txt", "a b_eng.txt"},
      {"http://h/100%", "100%"},
      {"http://h/get?file=../../x.zip", "x.zip"},
      {"http://h/readme/", std::nullopt},
      {"http://h", "h"},
      {"", std::nullopt},
      {"http://h/.", std::nullopt},
      {"http://h/..", std::nullopt},
      {"http://h/%2E%2E", std::nullopt},
      {"http://h/a%2fb", std::nullopt},
      {"http://h/a%5cb", std::nullopt},
      {"http://h/a%00b", std::nullopt},
      {"http://h/..\\..\\..\\tmp\\x.zip", std::nullopt},
      {"http://h/%2e%2e%5c%2e%2e%5cx.zip", std::nullopt},
      {"file:///etc/passwd", "passwd"},   // a bare name in the cache folder: what it was opened with is checked apart
  };
  // Each failing case is reported with its address.
  for (const auto& c : cases) EXPECT_EQ(CacheFileName(c.url), c.name) << c.url;
}

TEST_F(SideFilesTest, ThreadedFetchFinishesBeforeTheHostGoes) {
  testutil::PutDocFile("side/later.txt", "after the update");
  // Unlike Run, Start hands the job to a worker and returns at once.
  host->SideFiles().Start({testutil::NginxUrl("/side/later.txt"), kSideReadmeLater, ""});
  // qWaitFor keeps processing Qt events while it polls, giving up after 10000 ms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host->Context().postReadmePath.empty(); }, 10000));
  host.reset();   // must not race a running worker
}

}  // namespace
