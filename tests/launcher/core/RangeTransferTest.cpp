// The range client's transfer apart from the socket: the request it sends,
// the response heads it accepts, and the file it leaves (or does not).
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "RangeTransfer.h"
#include "TestUtil.h"

namespace {

using State = CRangeTransfer::State;

TEST(RangeTransferTest, Requests) {
  // The space in the path goes out as %20 while the existing % is left as it is, and the Host line
  // carries the port even when it is 80; a first fetch still asks for a range, bytes=0-.
  EXPECT_EQ(RangeRequest("/update/a b/c%.inf", "update.example", 80, 0).value_or("-"),
            "GET /update/a%20b/c%.inf HTTP/1.1\r\nHost: update.example:80\r\nRange:bytes=0-\r\nConnection:close\r\n\r\n");
  // An offset beyond 32 bits, 5000000000, must appear in the Range header in full.
  EXPECT_NE(RangeRequest("/big", "h", 8080, 5000000000ull).value_or("").find("Range:bytes=5000000000-\r\n"),
            std::string::npos);
  // A CR or LF in the path or the host makes RangeRequest give no value, so no extra header can be
  // added through either argument.
  EXPECT_FALSE(RangeRequest("/a\r\nX-Evil: 1", "h", 80, 0));
  EXPECT_FALSE(RangeRequest("/a", "h\n", 80, 0));
}

TEST(RangeTransferTest, Heads) {
  // Header names match in any case; contentLength comes from Content-Length, and rangeStart is the
  // first number of Content-Range, 60 in bytes 60-99/100.
  const auto head = ParseResponseHead("HTTP/1.1 206 Partial Content\r\ncontent-LENGTH: 40\r\nContent-Range: bytes 60-99/100\r\n\r\n");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 206);
  EXPECT_EQ(head->contentLength, 40u);
  EXPECT_EQ(head->rangeStart, 60u);
  // The parser rejects a status line that does not start with HTTP/, and also a length with
  // trailing characters, as in 12x.
  EXPECT_FALSE(ParseResponseHead("HTP/1.1 200 OK\r\n\r\n"));
  EXPECT_FALSE(ParseResponseHead("HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n"));
  // A 404 head still parses, so turning a non-success status into a failure is the transfer's job.
  EXPECT_EQ(ParseResponseHead("HTTP/1.0 404 Not Found\r\n\r\n")->status, 404);
}

// Each test gets its own temporary folder, and path names the target; the transfer's partial data
// is looked for at path + .part.
class TransferTest : public testing::Test {
 protected:
  std::string Read() { return testutil::ReadFile(path); }
  bool Exists() { return std::filesystem::exists(path); }
  bool PartLeft() { return std::filesystem::exists(path + ".part"); }
  testutil::TempDir temp;
  const std::string path = temp / "update.inf";
};

TEST_F(TransferTest, WholeFileOrRangeFromZero) {
  for (const char* head : {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n",
                           "HTTP/1.1 206 Partial\r\nContent-Length: 5\r\nContent-Range: bytes 0-4/5\r\n\r\n"}) {
    std::filesystem::remove(path);
    CRangeTransfer t(path);
    ASSERT_TRUE(t.Request("/u", "h", 80));
    // One Receive may carry the head together with the first body bytes; a fresh fetch accepts
    // both a 200 and a 206 that starts at 0.
    EXPECT_TRUE(t.Receive(std::string(head) + "he"));
    EXPECT_FALSE(Exists());   // written beside its name until complete
    EXPECT_TRUE(t.Receive("llo"));
    // Closed() gives the state once the connection ends; with 5 of 5 bytes it is kComplete.
    EXPECT_EQ(t.Closed(), State::kComplete);
    EXPECT_EQ(Read(), "hello");
    EXPECT_FALSE(PartLeft());
  }
}

TEST_F(TransferTest, ShortTransferResumesOnceFromItsCount) {
  CRangeTransfer t(path);
  ASSERT_TRUE(t.Request("/u", "h", 80));
  // Only 6 of the 10 announced bytes arrive, so closing gives kShort, and those 6 bytes are kept
  // for the resume.
  t.Receive("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n012345");
  EXPECT_EQ(t.Closed(), State::kShort);
  // The second Request starts from byte 6, the count already received.
  const auto resume = t.Request("/u", "h", 80);
  ASSERT_TRUE(resume);
  EXPECT_NE(resume->find("Range:bytes=6-"), std::string::npos);
  EXPECT_TRUE(t.Receive("HTTP/1.1 206 Partial\r\nContent-Length: 4\r\nContent-Range: bytes 6-9/10\r\n\r\n6789"));
  EXPECT_EQ(t.Closed(), State::kComplete);
  EXPECT_EQ(Read(), "0123456789");
  // After completion Request gives no value; the resume-short-again case below shows that a second
  // short transfer fails too.
  EXPECT_FALSE(t.Request("/u", "h", 80));   // done
}

TEST_F(TransferTest, FailuresKeepNoFile) {
  // Each case ends in kFailed with no file left: a 404, a redirect, a missing or overrun length, a
  // head cut off or running past 70000 bytes without an end, a range that was not asked for, and
  // resumes answered with the whole file, from the wrong offset, or short again.
  const struct {
    const char* what;
    std::vector<std::string> first, second;   // the second connection's bytes, when there is a resume
  } cases[] = {
      {"not found", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, {}},
      {"a redirect", {"HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 3\r\n\r\nabc"}, {}},
      {"no length", {"HTTP/1.1 200 OK\r\n\r\nabc"}, {}},
      {"closed before the head", {"HTTP/1.1 200 OK\r\nContent-Le"}, {}},
      {"more than its length", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabc"}, {}},
      {"a range not asked for", {"HTTP/1.1 206 P\r\nContent-Length: 2\r\nContent-Range: bytes 3-4/5\r\n\r\nde"}, {}},
      {"a head without end", {"HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'x')}, {}},
      {"resume answered with the whole file",
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"}, {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd"}},
      {"resume from elsewhere",
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"},
       {"HTTP/1.1 206 P\r\nContent-Length: 3\r\nContent-Range: bytes 1-3/4\r\n\r\nbcd"}},
      {"resume short again",
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"},
       {"HTTP/1.1 206 P\r\nContent-Length: 2\r\nContent-Range: bytes 2-3/4\r\n\r\nc"}},
  };
  for (const auto& c : cases) {
    {
      CRangeTransfer t(path);
      ASSERT_TRUE(t.Request("/u", "h", 80));
      for (const std::string& bytes : c.first) t.Receive(bytes);
      // Some bytes fail the transfer inside Receive, and others show as a failure only when the
      // connection closes, so Closed() is called only when Receive has not already failed.
      State end = t.GetState() == State::kFailed ? State::kFailed : t.Closed();
      if (!c.second.empty()) {
        // A resume case needs its first connection to end short, because only then is a second
        // Request allowed.
        ASSERT_EQ(end, State::kShort) << c.what;
        ASSERT_TRUE(t.Request("/u", "h", 80)) << c.what;
        for (const std::string& bytes : c.second) t.Receive(bytes);
        end = t.GetState() == State::kFailed ? State::kFailed : t.Closed();
      }
      EXPECT_EQ(end, State::kFailed) << c.what;
    }
    // The inner block has already destroyed t, so any file its destructor leaves behind also
    // counts against the case.
    EXPECT_FALSE(Exists()) << c.what;
    EXPECT_FALSE(PartLeft()) << c.what;
  }
}

TEST_F(TransferTest, AbandonedTransferLeavesNothing) {
  {
    CRangeTransfer t(path);
    ASSERT_TRUE(t.Request("/u", "h", 80));
    // 4 of 10 bytes have arrived, and the partial data sits in the .part file.
    t.Receive("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123");
    EXPECT_TRUE(PartLeft());
  }
  // Destroying the transfer mid-body removes the .part file and never creates the target.
  EXPECT_FALSE(PartLeft());
  EXPECT_FALSE(Exists());
}

}  // namespace
