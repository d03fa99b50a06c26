// Downloads over the real network stack: nginx on loopback for the happy
// paths, a scripted server for what nginx cannot play.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestUtil.h"
#include "catalogue/CatalogueDownload.h"
#include "platform/Internet.h"
#include "platform/Platform.h"
#include "shell/UpdateContext.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"

using testutil::CScriptedServer;
using testutil::ReadFile;
using testutil::ScopedEnv;
using testutil::TempDir;

namespace {

// Fills size bytes with (i * 131 + i / 7) kept to its low 8 bits, so the body runs through high
// bytes and NULs in no repeating 512-byte block. For example, i = 1 gives 131 and i = 7 gives 918
// & 0xFF = 150.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

// Each test gets its own temporary folder and a curl-backed session built from Quick(), so failure
// cases end within seconds rather than at library default timeouts.
class DownloadTest : public testing::Test {
 protected:
  // The stall limit must stay shorter than the pause scripted in StalledServerEndsWithTimeout, or
  // that test would simply wait for the body instead of seeing a timeout.
  InternetSettings Quick() {
    InternetSettings s;
    s.connectTimeoutSeconds = 5;
    s.stallSeconds = 2;
    return s;
  }
  TempDir temp;
  // Built when the fixture is built, before any ScopedEnv in a test body takes effect. Tests that
  // depend on the environment create their own session afterwards.
  std::unique_ptr<IInternet> internet = CreateCurlInternet(Quick());
};

TEST_F(DownloadTest, CatalogueArrivesByteForByte) {
  // CR LF lines, a NUL and bytes above 0x7F, over several 512-byte blocks.
  const std::string body = "[ENV]\r\nKEY = v\r\n" + Pattern(70000) + std::string(1, '\0') + "\xff\r\n";
  testutil::PutDocFile("dl/catalogue.inf", body);
  const std::string local = temp / "catalogue.inf";
  // Any old file content at the local path must be replaced by the download, not appended to or
  // kept.
  testutil::WriteFile(local, "old contents");
  // A return of 1 means the whole announced length arrived and was written.
  EXPECT_EQ(DownloadToFile(*internet, testutil::NginxUrl("/dl/catalogue.inf"), local), 1);
  EXPECT_EQ(ReadFile(local), body);
}

TEST_F(DownloadTest, NoFileCameBackWritesNothing) {
  CScriptedServer server;
  server.SetScript(CScriptedServer::Reply(500, "Internal Server Error", "<html>error page</html>"));
  const struct {
    const char* what;
    std::string url;
  } cases[] = {
      {"404 from nginx", testutil::NginxUrl("/dl/missing.inf")},
      {"500 with a body", server.Url("/x.inf")},
      {"refused port", "http://127.0.0.1:1/x.inf"},
  };
  // Each case rewrites keep.inf first, so an overwrite in one case cannot be masked by the
  // previous case's file.
  for (const auto& c : cases) {
    const std::string local = temp / "keep.inf";
    testutil::WriteFile(local, "previous catalogue");
    // A 404, a 500 with an error page as body, and a refused connection must all return 0 and
    // leave the earlier copy untouched.
    EXPECT_EQ(DownloadToFile(*internet, c.url, local), 0) << c.what;
    EXPECT_EQ(ReadFile(local), "previous catalogue") << c.what;
  }
}

// The network library loads on a thread of its own: an open that comes
// while it loads waits for it, and a second Prepare changes nothing.
TEST_F(DownloadTest, APreparedSessionDownloadsAsSoonAsItIsAsked) {
  testutil::PutDocFile("dl/ready.inf", "[READY]\r\n");
  auto prepared = CreateCurlInternet(Quick());
  prepared->Prepare();
  prepared->Prepare();
  const std::string local = temp / "ready.inf";
  // The download is asked for right after Prepare, while the library may still be loading on its
  // own thread.
  EXPECT_EQ(DownloadToFile(*prepared, testutil::NginxUrl("/dl/ready.inf"), local), 1);
  EXPECT_EQ(ReadFile(local), "[READY]\r\n");
}

TEST_F(DownloadTest, LostConnectionIsTheSystemsErrorAndLeavesNoFile) {
  const std::string body = Pattern(20000);
  CScriptedServer server;
  // The server announces all 20000 bytes but closes after sending 3000, so the length header and
  // the received body disagree.
  server.SetScript(CScriptedServer::DropAfter(body, 3000));
  auto file = internet->OpenUrl(server.Url("/big.bin"));
  ASSERT_TRUE(file);
  // Length() reports the announced size before any body has been read.
  EXPECT_EQ(file->Length(), body.size());
  char block[512];
  try {
    // Reading until Read returns 0 would mean the drop passed for a normal end, which the FAIL
    // below reports.
    while (file->Read(block, sizeof block) > 0) {
    }
    FAIL() << "the dropped connection went unnoticed";
  } catch (const InternetError& e) {
    EXPECT_EQ(e.code, kInternetDisconnected);
  }
  const std::string local = temp / "big.bin";
  // Through DownloadToFile the same kind of drop yields 0, and no partial file may remain under
  // the local name.
  EXPECT_EQ(DownloadToFile(*internet, server.Url("/big.bin"), local), 0);
  EXPECT_FALSE(std::filesystem::exists(local));
}

TEST_F(DownloadTest, ReplyWithoutLengthIsNotAFile) {
  CScriptedServer server;
  // The false argument leaves out the length header. A 200 status alone is not enough for
  // DownloadToFile to accept the reply.
  server.SetScript(CScriptedServer::Reply(200, "OK", "no length here", false));
  const std::string local = temp / "nolength.inf";
  EXPECT_EQ(DownloadToFile(*internet, server.Url("/nolength.inf"), local), 0);
  EXPECT_FALSE(std::filesystem::exists(local));
}

TEST_F(DownloadTest, EmptyBodyIsAnEmptyFile) {
  CScriptedServer server;
  // Unlike the missing-length case, an announced length of zero is a valid file. The result is 1
  // and a zero-byte file.
  server.SetScript(CScriptedServer::Reply(200, "OK", ""));
  const std::string local = temp / "empty.inf";
  EXPECT_EQ(DownloadToFile(*internet, server.Url("/empty.inf"), local), 1);
  EXPECT_EQ(std::filesystem::file_size(local), 0u);
}

TEST_F(DownloadTest, StalledServerEndsWithTimeout) {
  CScriptedServer server;
  server.SetScript(CScriptedServer::StallAfterHeaders("slow body", 6000));
  try {
    char block[512];
    // A null file from OpenUrl ends the loop and reaches FAIL, so the timeout has to arrive as an
    // exception from the open or from a read.
    for (auto file = internet->OpenUrl(server.Url("/slow")); file && file->Read(block, sizeof block) > 0;) {
    }
    FAIL() << "the stall went unnoticed";
  } catch (const InternetError& e) {
    EXPECT_EQ(e.code, kInternetTimeout);
  }
}

TEST_F(DownloadTest, AsksForAFreshCopyAndFollowsRedirects) {
  testutil::PutDocFile("dl/moved.inf", "[MOVED]\r\n");
  CScriptedServer server;
  // The 302 points at another server (nginx), so the download only succeeds if the redirect is
  // followed across hosts.
  server.SetScript(CScriptedServer::Raw("HTTP/1.1 302 Found\r\nLocation: " + testutil::NginxUrl("/dl/moved.inf") +
                                        "\r\nContent-Length: 0\r\n\r\n"));
  const std::string local = temp / "moved.inf";
  EXPECT_EQ(DownloadToFile(*internet, server.Url("/old.inf"), local), 1);
  EXPECT_EQ(ReadFile(local), "[MOVED]\r\n");
  ASSERT_FALSE(server.Requests().empty());
  // The first recorded request is the one made before the redirect, and it must carry both
  // no-cache headers.
  const std::string request = server.Requests().front();
  EXPECT_NE(request.find("Cache-Control: no-cache"), std::string::npos);
  EXPECT_NE(request.find("Pragma: no-cache"), std::string::npos);
}

TEST_F(DownloadTest, ProxyFromTheEnvironmentIsUsed) {
  CScriptedServer proxy;
  proxy.SetScript(CScriptedServer::Reply(200, "OK", "[FROM PROXY]\r\n"));
  // http_proxy points at the scripted server, and an empty no_proxy leaves no host exempt.
  ScopedEnv httpProxy("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
  ScopedEnv noProxy("no_proxy", "");
  // A fresh session is created after the variables are set, instead of reusing the fixture's
  // session, which was built before them.
  auto viaProxy = CreateCurlInternet(Quick());
  const std::string local = temp / "proxied.inf";
  // The host name is never resolved or contacted; the proxy answers the request itself.
  EXPECT_EQ(DownloadToFile(*viaProxy, "http://fw.corvan.example/tools/head_route_firmware.inf", local), 1);
  EXPECT_EQ(ReadFile(local), "[FROM PROXY]\r\n");
  ASSERT_FALSE(proxy.Requests().empty());
  // rfind with position 0 is a starts-with test. The request line must carry the absolute address,
  // which is the form a proxy receives.
  EXPECT_EQ(proxy.Requests().front().rfind("GET http://fw.corvan.example/tools/head_route_firmware.inf ", 0), 0u)
      << proxy.Requests().front();
}

// The head catalogue lands in the cache folder and its sections are listed.
class HeadCatalogueTest : public testing::Test {
 protected:
  TempDir temp;
  // These members are initialised in declaration order, so the XDG folders point into temp before
  // the sim platform below is created and picks its cache folder.
  ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  PlatformContext platform = CreateSimPlatform(ParseWorld("{}", temp / "world.json"));
  UpdateContext ctx;
};

TEST_F(HeadCatalogueTest, SectionsAreListedOncePerRead) {
  // The comment line, the indented header and the header with a trailing space are not listed. The
  // final "[x]" is listed even without a line ending.
  const std::string catalogue = "; comment\r\n[ENV]\r\nA = 1\r\n[Corvan_A20]\r\n [Indented]\r\n[Trailing] \r\n[x]";
  const std::string server = testutil::NginxUrl("/hc1");
  // Placed under hc1 plus kHeadCataloguePath, so that with the server address set to /hc1 below,
  // the fetch finds it.
  testutil::PutDocFile(std::string("hc1") + kHeadCataloguePath, catalogue);
  ScopedEnv web("CORVAN_WEB_SERVER", server);
  ASSERT_EQ(FetchHeadCatalogue(platform, ctx), 1);
  // The stored path uses a backslash before the file name, while the file itself is read through
  // the platform's slash path.
  EXPECT_EQ(ctx.headCataloguePath, platform.CacheFolder() + "\\head_firmware.inf");
  EXPECT_EQ(ReadFile(platform.CacheFolder() + "/head_firmware.inf"), catalogue);
  ReadCatalogueSections(*platform.fileSystem, ctx);
  const std::vector<std::string> once = {"[ENV]", "[Corvan_A20]", "[x]"};
  EXPECT_EQ(ctx.catalogueSections, once);
  // A second read appends to catalogueSections rather than replacing it, so the list grows from 3
  // to 6 entries.
  ReadCatalogueSections(*platform.fileSystem, ctx);
  EXPECT_EQ(ctx.catalogueSections.size(), 2 * once.size());
}

TEST_F(HeadCatalogueTest, FailedFetchLeavesTheListEmpty) {
  ScopedEnv web("CORVAN_WEB_SERVER", testutil::NginxUrl("/nowhere"));
  // When nothing is served at the address, the result is 0, no path is stored, and a later section
  // read finds nothing to list.
  EXPECT_EQ(FetchHeadCatalogue(platform, ctx), 0);
  EXPECT_TRUE(ctx.headCataloguePath.empty());
  ReadCatalogueSections(*platform.fileSystem, ctx);
  EXPECT_TRUE(ctx.catalogueSections.empty());
}

}  // namespace
