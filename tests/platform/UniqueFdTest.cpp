// The shared owner of a POSIX file descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

#include "platform/UniqueFd.h"

namespace {

// A pipe whose write end is owned by the test's subject: the read end sees
// end-of-file exactly when the write end has been closed.
struct Pipe {
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      read.Reset(ends[0]);
      write = ends[1];
    }
  }
  bool WriterClosed() const {
    char byte;
    return ::read(read.Get(), &byte, 1) == 0;
  }
  CUniqueFd read;
  int write = -1;
};

TEST(UniqueFd, ClosesOnDestructionAndReset) {
  Pipe gone, replaced;
  {
    CUniqueFd owner(gone.write);
    EXPECT_TRUE(owner);
    EXPECT_FALSE(gone.WriterClosed());
  }
  EXPECT_TRUE(gone.WriterClosed());

  CUniqueFd owner(replaced.write);
  owner.Reset();
  EXPECT_TRUE(replaced.WriterClosed());
  EXPECT_FALSE(owner);
  EXPECT_EQ(owner.Get(), -1);
}

TEST(UniqueFd, MoveTransfersOwnership) {
  Pipe first, second;
  CUniqueFd a(first.write);
  CUniqueFd b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b.Get(), first.write);

  CUniqueFd c(second.write);
  c = std::move(b);   // drops what c held
  EXPECT_TRUE(second.WriterClosed());
  EXPECT_FALSE(first.WriterClosed());
  EXPECT_EQ(c.Get(), first.write);

  c = CUniqueFd();
  EXPECT_TRUE(first.WriterClosed());
}

TEST(UniqueFd, ReleaseKeepsTheDescriptorOpen) {
  Pipe p;
  int released = -1;
  {
    CUniqueFd owner(p.write);
    released = owner.Release();
    EXPECT_FALSE(owner);
  }
  EXPECT_EQ(released, p.write);
  EXPECT_FALSE(p.WriterClosed());
  close(released);
  EXPECT_TRUE(p.WriterClosed());
}

TEST(UniqueFd, CloseReportsTheResult) {
  Pipe p;
  CUniqueFd owner(p.write);
  EXPECT_TRUE(owner.Close());
  EXPECT_FALSE(owner);
  EXPECT_TRUE(p.WriterClosed());
  EXPECT_TRUE(owner.Close()) << "nothing left to close";

  const int neverOpen = static_cast<int>(sysconf(_SC_OPEN_MAX));   // above every descriptor this process may hold
  EXPECT_FALSE(CUniqueFd(neverOpen).Close());
}

}  // namespace
