/*
 * A non-blocking TCP client socket driven by an event loop. Connect resolves the host on a
 * background thread and posts the result to the loop. There Resolved starts a connect, a write
 * watch learns its outcome, and a read watch then reports incoming data or the end. Each
 * connection attempt shares one Lookup with its thread and its posted callbacks, and Close sets
 * its cancelled flag so late results are dropped. The destructor joins the resolver thread.
 */
#include "platform/StreamSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/UniqueFd.h"

namespace {

// What the lookup thread leaves for the loop's thread; shared so that a
// socket closed meanwhile finds nothing to act on.
struct Lookup {
  // The resolver holds this mutex while it checks the flag and posts, and Close holds it while
  // setting the flag, so a cancel cannot fall between the check and the post.
  std::mutex mutex;
  bool cancelled = false;
};

class CLinuxStreamSocket : public IStreamSocket {
 public:
  CLinuxStreamSocket(IEventLoop& loop, ISocketEvents& events) : loop_(loop), events_(events) {}
  ~CLinuxStreamSocket() override {
    Close();
    // Close has already cancelled, so a lookup still running finds the flag set. The join can
    // still block until getaddrinfo returns.
    if (resolver_.joinable()) resolver_.join();
  }

  void Connect(const std::string& host, int port) override {
    Close();
    lookup_ = std::make_shared<Lookup>();
    // A previous lookup's thread must end before the thread object is reused, so Connect can block
    // while that lookup finishes.
    if (resolver_.joinable()) resolver_.join();
    resolver_ = std::thread([this, lookup = lookup_, host, port] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
      std::lock_guard lock(lookup->mutex);
      if (lookup->cancelled) {
        if (found) freeaddrinfo(found);
        return;
      }
      // The flag is checked again on the loop, because Close may run after the post but before the
      // callback. Either way the address list is freed exactly once.
      loop_.Post([this, lookup, status, found] {
        if (lookup->cancelled) {
          if (found) freeaddrinfo(found);
          return;
        }
        Resolved(status, found);
      });
    });
  }

  std::size_t Send(const char* data, std::size_t size) override {
    if (!fd_) return 0;
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. Errors and would-block both give 0.
    const ssize_t n = send(fd_.Get(), data, size, MSG_NOSIGNAL);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  std::size_t Receive(char* data, std::size_t size) override {
    if (!fd_) return 0;
    const ssize_t n = recv(fd_.Get(), data, size, 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  void SetReceiveTimeout(int ms) override {
    if (!fd_) return;
    // For example, 2500 ms becomes 2 seconds and 500000 microseconds.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }

  void Close() override {
    if (lookup_) {
      std::lock_guard lock(lookup_->mutex);
      lookup_->cancelled = true;
    }
    StopWatching();
    // The connection is shut down in both directions before the descriptor is released.
    if (fd_) shutdown(fd_.Get(), SHUT_RDWR);
    fd_.Reset();
  }

 private:
  void Resolved(int status, addrinfo* found) {
    if (status != 0 || !found) {
      if (found) freeaddrinfo(found);
      // A failed lookup is reported as EHOSTUNREACH, through Report so that OnConnect comes on a
      // later loop turn.
      return Report([this] { events_.OnConnect(EHOSTUNREACH); });
    }
    // If no address even yields a socket, the attempt reports ECONNREFUSED.
    int error = ECONNREFUSED;
    for (addrinfo* a = found; a; a = a->ai_next) {
      CUniqueFd fd(socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
      if (!fd) continue;
      // A non-blocking connect normally answers EINPROGRESS. The first address that gets this far
      // is kept, and the rest are not tried, even if this one fails later.
      if (connect(fd.Get(), a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
        fd_ = std::move(fd);
        error = 0;
        break;
      }
      error = errno;
    }
    freeaddrinfo(found);
    if (error != 0) return Report([this, error] { events_.OnConnect(error); });
    const int one = 1;
    setsockopt(fd_.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Writability signals that the connect has finished one way or the other; Connected then reads
    // the result.
    writeWatch_ = loop_.Watch(fd_.Get(), true, [this] { Connected(); });
  }

  void Connected() {
    loop_.Unwatch(writeWatch_);
    writeWatch_ = -1;
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the connect's result: 0 means connected. Otherwise the descriptor is dropped
    // and the error goes straight to OnConnect.
    getsockopt(fd_.Get(), SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
      fd_.Reset();
      return events_.OnConnect(error);
    }
    // The read watch is in place before OnConnect runs, so the handler may send, read or Close at
    // once.
    readWatch_ = loop_.Watch(fd_.Get(), false, [this] { Readable(); });
    events_.OnConnect(0);
  }

  // Data waiting, or the end: recv with MSG_PEEK tells which without taking bytes.
  void Readable() {
    char probe;
    const ssize_t n = recv(fd_.Get(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return events_.OnReceive();
    // A wake-up with nothing to read is ignored. A zero peek means the peer closed in order, and
    // that is reported as OnClose(0).
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    const int error = n == 0 ? 0 : errno;
    // Watching stops before OnClose, so no further events arrive; the descriptor stays open until
    // Close.
    StopWatching();
    events_.OnClose(error);
  }

  // Later on the loop, so that no event arrives inside the caller's own call.
  void Report(std::function<void()> event) {
    // The callback captures the current attempt's Lookup, so a Close or a new Connect made before
    // it runs drops the event.
    loop_.Post([lookup = lookup_, event = std::move(event)] {
      if (!lookup->cancelled) event();
    });
  }

  void StopWatching() {
    if (writeWatch_ >= 0) loop_.Unwatch(writeWatch_);
    if (readWatch_ >= 0) loop_.Unwatch(readWatch_);
    // -1 marks the absence of a watch, which Connected and StopWatching test against.
    writeWatch_ = readWatch_ = -1;
  }

  IEventLoop& loop_;
  ISocketEvents& events_;
  CUniqueFd fd_;
  std::shared_ptr<Lookup> lookup_;
  std::thread resolver_;
  int writeWatch_ = -1;
  int readWatch_ = -1;
};

}  // namespace

std::unique_ptr<IStreamSocket> CreateStreamSocket(IEventLoop& loop, ISocketEvents& events) {
  return std::make_unique<CLinuxStreamSocket>(loop, events);
}
