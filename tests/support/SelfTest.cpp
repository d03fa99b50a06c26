/*
 * Checks the test servers themselves. For the nginx fixture, a file written by PutDocFile must
 * come back with its exact length, and a missing file must give 404. For the scripted server,
 * request heads must be recorded, scripts played per connection in order, and the last script
 * repeated. Both servers are probed with Get, a plain HTTP/1.0 client over a raw socket.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <string>

#include "platform/UniqueFd.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"

using testutil::CScriptedServer;

namespace {

struct Response {
  std::string head;
  std::string body;
  bool sawEof = false;  // the peer closed, as opposed to a read timeout
};

// A bare HTTP/1.0 GET on 127.0.0.1; every read is bounded so a broken server cannot hang the test.
Response Get(int port, const std::string& path) {
  Response r;
  CUniqueFd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Five-second receive and send timeouts bound each call; a timed-out recv returns -1 and ends
  // the loop with sawEof still false.
  timeval tv{5, 0};
  setsockopt(s.Get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(s.Get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(s.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return r;
  const std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nX-Probe: 1\r\n\r\n";
  if (send(s.Get(), req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
    return r;
  std::string all;
  char buf[8192];
  for (;;) {
    const ssize_t n = recv(s.Get(), buf, sizeof buf, 0);
    // Only an orderly close sets this, so a short body can be told apart from a stalled server.
    if (n == 0) r.sawEof = true;
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  const size_t end = all.find("\r\n\r\n");
  // Without a blank line, head and body stay empty, which fails the callers' prefix checks.
  if (end == std::string::npos) return r;
  r.head = all.substr(0, end + 4);
  r.body = all.substr(end + 4);
  return r;
}

std::string Blob(size_t size) {
  std::string s(size, '\0');
  // Each byte depends on its position, so a shifted, lost or repeated chunk changes the body
  // comparison.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return s;
}

}  // namespace

TEST(NginxFixture, ServesPutFileWithLengthAndMissingAs404) {
  // 300 KiB plus 17 bytes is not a multiple of the client's 8192-byte buffer, so the last read is
  // partial.
  const std::string bytes = Blob(300 * 1024 + 17);
  testutil::PutDocFile("selftest/sub/blob.bin", bytes);
  EXPECT_EQ(testutil::NginxUrl("/x"), "http://127.0.0.1:" + std::to_string(testutil::NginxPort()) + "/x");

  const Response ok = Get(testutil::NginxPort(), "/selftest/sub/blob.bin");
  EXPECT_EQ(ok.head.rfind("HTTP/1.1 200 ", 0), 0u) << ok.head;
  EXPECT_NE(ok.head.find("Content-Length: " + std::to_string(bytes.size()) + "\r\n"), std::string::npos)
      << ok.head;
  EXPECT_TRUE(ok.body == bytes) << "body of " << ok.body.size() << " bytes differs";

  const Response missing = Get(testutil::NginxPort(), "/selftest/none.bin");
  EXPECT_EQ(missing.head.rfind("HTTP/1.1 404 ", 0), 0u) << missing.head;
}

TEST(ScriptedServer, RecordsRequestsPlaysScriptsInOrderAndDropsEarly) {
  CScriptedServer server(CScriptedServer::Reply(503, "Busy", "later"));
  EXPECT_EQ(server.Url("/a"), "http://127.0.0.1:" + std::to_string(server.Port()) + "/a");

  const Response busy = Get(server.Port(), "/first");
  EXPECT_EQ(busy.head.rfind("HTTP/1.1 503 Busy\r\n", 0), 0u) << busy.head;
  EXPECT_EQ(busy.body, "later");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("GET /first HTTP/1.0\r\n", 0), 0u);
  EXPECT_NE(server.Requests()[0].find("X-Probe: 1\r\n\r\n"), std::string::npos);

  const std::string body = Blob(1000);
  // SetScripts restarts the counter: /drop gets DropAfter, and every later request gets Raw.
  server.SetScripts({CScriptedServer::DropAfter(body, 10), CScriptedServer::Raw("HTTP/1.1 299 Odd\r\n\r\n")});
  const Response dropped = Get(server.Port(), "/drop");
  // The head claims 1000 bytes while only 10 arrive before the close.
  EXPECT_NE(dropped.head.find("Content-Length: 1000\r\n"), std::string::npos) << dropped.head;
  EXPECT_TRUE(dropped.sawEof);
  EXPECT_EQ(dropped.body, body.substr(0, 10));

  // The last script repeats.
  EXPECT_EQ(Get(server.Port(), "/odd").head, "HTTP/1.1 299 Odd\r\n\r\n");
  EXPECT_EQ(Get(server.Port(), "/odd").head, "HTTP/1.1 299 Odd\r\n\r\n");
  // Four heads: /first, /drop and the two /odd requests.
  EXPECT_EQ(server.Requests().size(), 4u);
}
