// The launcher's range client over real sockets on Qt's event loop: nginx
// for whole files and ranges, the scripted server for every fault.
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

#include "QtEventLoop.h"
#include "RangeClient.h"
#include "TestUtil.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"

using testutil::CScriptedServer;

namespace {

// Owner records the client's callbacks: ended with complete false is a failed transfer, and a hang
// is reported apart from ended.
struct Owner : IRangeClientOwner {
  bool ended = false, complete = false, hung = false;
  std::uint64_t received = 0, total = 0;
  void OnRangeProgress(std::uint64_t r, std::uint64_t t) override { received = r, total = t; }
  void OnTransferEnded(bool c) override { ended = true, complete = c; }
  void OnConnectionHung() override { hung = true; }
};

class RangeClientTest : public testing::Test {
 protected:
  // Fetch waits for either an end or a hang and succeeds only on a complete end within waitMs.
  bool Fetch(int port, const std::string& path, int waitMs = 15000) {
    client.Start("127.0.0.1", port, path, file);
    const bool done = QTest::qWaitFor([&] { return owner.ended || owner.hung; }, waitMs);
    return done && owner.complete;
  }
  // After a failure neither the target nor its .part file may remain.
  bool FileLeft() { return std::filesystem::exists(file) || std::filesystem::exists(file + ".part"); }

  testutil::TempDir temp;
  const std::string file = temp / "fetched.bin";
  CQtEventLoop loop;
  Owner owner;
  // client is declared after loop and owner, so both exist when it is built and outlive it.
  CRangeClient client{loop, owner};
};

TEST_F(RangeClientTest, WholeFileFromNginx) {
  std::string body(3 * 1024 * 1024 + 5, '\0');
  // A varying byte pattern over 3 MiB plus 5 bytes, so any chunk that is misplaced or lost changes
  // the content.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 >> 2);
  testutil::PutDocFile("launcher/a file.bin", body);   // a space in the path goes as %20
  ASSERT_TRUE(Fetch(testutil::NginxPort(), "/launcher/a file.bin"));
  EXPECT_EQ(testutil::ReadFile(file), body);
  EXPECT_EQ(owner.received, body.size());
  EXPECT_EQ(owner.total, body.size());
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

TEST_F(RangeClientTest, ShortTransferResumesFromItsCount) {
  const std::string body(100, 'x');
  CScriptedServer server;
  // The first connection drops after 60 of 100 bytes, and the second script answers the resume
  // with bytes 60-99.
  server.SetScripts({CScriptedServer::DropAfter(body, 60),
                     CScriptedServer::Raw("HTTP/1.1 206 Partial Content\r\nContent-Length: 40\r\n"
                                          "Content-Range: bytes 60-99/100\r\n\r\n" + body.substr(60))});
  ASSERT_TRUE(Fetch(server.Port(), "/update.inf"));
  EXPECT_EQ(testutil::ReadFile(file), body);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first request asks from 0 and the resume from 60, the count already written.
  EXPECT_NE(requests[0].find("Range:bytes=0-\r\n"), std::string::npos);
  EXPECT_NE(requests[1].find("Range:bytes=60-\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].rfind("GET /update.inf HTTP/1.1\r\nHost: 127.0.0.1:", 0), 0u);
}

TEST_F(RangeClientTest, FaultsEndWithoutAFile) {
  // Each fault must end through OnTransferEnded with no file left; the stall of 7000 ms after the
  // headers must end as a failed transfer, not as a hang.
  const struct {
    const char* what;
    std::vector<CScriptedServer::Script> scripts;
  } cases[] = {
      {"404 page", {CScriptedServer::Reply(404, "Not Found", "<html>gone</html>")}},
      {"a redirect", {CScriptedServer::Raw("HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 2\r\n\r\nab")}},
      {"more than its length", {CScriptedServer::Raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcdef")}},
      {"no length", {CScriptedServer::Reply(200, "OK", "abc", false)}},
      {"short twice", {CScriptedServer::DropAfter(std::string(100, 'y'), 60)}},
      {"a stall in the body", {CScriptedServer::StallAfterHeaders(std::string(100, 'z'), 7000)}},
  };
  for (const auto& c : cases) {
    owner = Owner();
    CScriptedServer server;
    server.SetScripts(c.scripts);
    // The 20 s wait leaves room for the stall case's 7 s.
    EXPECT_FALSE(Fetch(server.Port(), "/f", 20000)) << c.what;
    EXPECT_TRUE(owner.ended) << c.what;
    EXPECT_FALSE(owner.hung) << c.what;
    EXPECT_FALSE(FileLeft()) << c.what;
  }
}

TEST_F(RangeClientTest, RefusedConnectionFailsAtOnce) {
  int port;
  {
    // The server is destroyed at the end of the block, so its port has no listener left and the
    // connect is expected to be refused.
    CScriptedServer closed;
    port = closed.Port();
  }
  EXPECT_FALSE(Fetch(port, "/f"));
  EXPECT_TRUE(owner.ended);
  EXPECT_FALSE(owner.hung);
}

// A connect that never reports: after the watchdog's polls the owner hears of the hang.
TEST_F(RangeClientTest, WatchdogGivesUpOnASilentConnect) {
  // Silent never calls the socket events back, so the connect never reports success or failure.
  struct Silent : IStreamSocket {
    void Connect(const std::string&, int) override {}
    std::size_t Send(const char*, std::size_t) override { return 0; }
    std::size_t Receive(char*, std::size_t) override { return 0; }
    void SetReceiveTimeout(int) override {}
    void Close() override {}
  };
  // The third argument is a socket factory; this one ignores the loop and the events and returns a
  // Silent socket.
  CRangeClient silent(loop, owner, [](IEventLoop&, ISocketEvents&) { return std::make_unique<Silent>(); });
  silent.Start("update.example", 80, "/f", file);
  EXPECT_TRUE(QTest::qWaitFor([&] { return owner.hung; }, 10000));
  // The hang is reported in place of a transfer end.
  EXPECT_FALSE(owner.ended);
}

}  // namespace
