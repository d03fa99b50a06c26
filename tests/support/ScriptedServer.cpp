/*
 * Runs the scripted HTTP server on one background thread. The constructor binds a nonblocking
 * loopback socket on a port the kernel picks, then starts Run. Run accepts one connection at a
 * time and hands it to Serve. Serve reads the request head, records it, takes the next script
 * under the mutex, plays the script's steps and closes with a lingering drain. Every wait also
 * polls the wake pipe, so the destructor's single byte ends any accept, read, send, stall or
 * linger at once and lets the thread join.
 */
#include "support/ScriptedServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testutil {
namespace {

// A head longer than this stops being read, and the connection is served anyway with what arrived.
constexpr size_t kMaxHead = 64 * 1024;
// When this runs out, ReadHead keeps what it has rather than failing, so a slow client still gets
// its script.
constexpr int kHeadTimeoutMs = 5000;
constexpr int kSendTimeoutMs = 10000;
constexpr int kLingerMs = 500;

std::runtime_error SysError(const std::string& what) {
  return std::runtime_error("CScriptedServer: " + what + ": " + std::strerror(errno));
}

// Content-Length is added only when lengthOf is given; Connection: close is always sent, so
// without a length the body ends at the close. For example, 503 "Busy" with body "later" gives a
// status line "HTTP/1.1 503 Busy" and "Content-Length: 5".
std::string Head(int status, const std::string& reason, const std::string* lengthOf) {
  std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  h += "Content-Type: application/octet-stream\r\n";
  if (lengthOf) h += "Content-Length: " + std::to_string(lengthOf->size()) + "\r\n";
  h += "Connection: close\r\n\r\n";
  return h;
}

// Waits for `fd` to be ready for `events` or the wake pipe; 1 ready, 0 timeout, -1 stop/error.
int PollWithWake(int fd, short events, int wakeFd, int ms) {
  pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    const int n = poll(fds, 2, ms);
    if (n < 0 && errno == EINTR) continue;
    // A byte on the wake pipe counts as stop even when fd is ready in the same call.
    if (n < 0 || fds[1].revents) return -1;
    if (n == 0) return 0;
    return 1;
  }
}

}  // namespace

CScriptedServer::Script CScriptedServer::Reply(int status, const std::string& reason,
                                               const std::string& body, bool withLength) {
  return {Send(Head(status, reason, withLength ? &body : nullptr) + body)};
}

CScriptedServer::Script CScriptedServer::DropAfter(const std::string& body, size_t bytesSent) {
  // The head announces the full length, but only min(bytesSent, size) body bytes follow: a
  // 1000-byte body with bytesSent 10 sends "Content-Length: 1000" and 10 bytes. The Close step
  // then ends the script.
  return {Send(Head(200, "OK", &body) + body.substr(0, std::min(bytesSent, body.size()))),
          Close()};
}

CScriptedServer::Script CScriptedServer::StallAfterHeaders(const std::string& body, int ms) {
  return {Send(Head(200, "OK", &body)), Stall(ms), Send(body)};
}

CScriptedServer::Script CScriptedServer::Raw(const std::string& bytes) { return {Send(bytes)}; }

// Until SetScripts is called, every connection gets this one script.
CScriptedServer::CScriptedServer(Script script) : scripts_{std::move(script)} {
  int pipeFds[2];
  // The write end is nonblocking, so the destructor's write cannot hang.
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw SysError("pipe");
  wakeRead_.Reset(pipeFds[0]);
  wakeWrite_.Reset(pipeFds[1]);

  listen_.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listen_) throw SysError("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back into port_.
  addr.sin_port = 0;
  if (bind(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw SysError("bind 127.0.0.1");
  if (listen(listen_.Get(), 16) != 0) throw SysError("listen");
  socklen_t len = sizeof addr;
  if (getsockname(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw SysError("getsockname");
  port_ = ntohs(addr.sin_port);

  // The thread starts only after every descriptor and port_ are set, because Run uses them.
  thread_ = std::jthread([this] { Run(); });
}

CScriptedServer::~CScriptedServer() {
  // The byte stays unread, so every later poll on the pipe returns at once.
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.Get(), &b, 1);
  if (thread_.joinable()) thread_.join();
}

void CScriptedServer::SetScripts(std::vector<Script> scripts) {
  std::lock_guard lock(mutex_);
  scripts_ = std::move(scripts);
  // Resetting the counter makes the next connection take the new list's first script.
  next_ = 0;
}

std::string CScriptedServer::Url(const std::string& path) const {
  const std::string slash = path.empty() || path[0] != '/' ? "/" : "";
  return "http://127.0.0.1:" + std::to_string(port_) + slash + path;
}

std::vector<std::string> CScriptedServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void CScriptedServer::Run() {
  for (;;) {
    if (PollWithWake(listen_.Get(), POLLIN, wakeRead_.Get(), -1) < 0) return;
    CUniqueFd conn(accept4(listen_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (conn) Serve(std::move(conn));
  }
}

void CScriptedServer::Serve(CUniqueFd conn) {
  std::string head;
  // A client that sends nothing (a port probe) uses up no script.
  if (!ReadHead(conn.Get(), head) || head.empty()) return;
  Script script;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
    // The index is clamped to the last script, so the last one repeats: with two scripts, the
    // third connection gets index min(2, 1) = 1. With no scripts the script stays empty, and the
    // connection is only closed.
    if (!scripts_.empty()) script = scripts_[std::min(next_, scripts_.size() - 1)];
    ++next_;
  }
  for (const Step& step : script) {
    if (step.kind == Step::Kind::Close) break;
    if (step.kind == Step::Kind::Stall && !Wait(step.ms)) return;
    if (step.kind == Step::Kind::Send && !SendAll(conn.Get(), step.bytes)) return;
  }
  LingeringClose(std::move(conn));
}

bool CScriptedServer::ReadHead(int fd, std::string& head) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeadTimeoutMs);
  char buf[4096];
  while (head.size() < kMaxHead) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A timeout, EOF, error or the size limit all return true with what was read so far, which may
    // be empty.
    if (left.count() <= 0) return true;
    const int r = PollWithWake(fd, POLLIN, wakeRead_.Get(), static_cast<int>(left.count()));
    if (r < 0) return false;
    if (r == 0) return true;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return true;
    head.append(buf, static_cast<size_t>(n));
    const size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) {
      // Drops any body bytes read past the blank line, so Requests holds the head only.
      head.resize(end + 4);
      return true;
    }
  }
  return true;
}

bool CScriptedServer::SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // On a full socket it waits up to kSendTimeoutMs for room; a timeout and a stop both abort
      // the reply.
      if (PollWithWake(fd, POLLOUT, wakeRead_.Get(), kSendTimeoutMs) <= 0) return false;
    } else {
      return false;  // the client went away
    }
  }
  return true;
}

bool CScriptedServer::Wait(int ms) {
  pollfd fd{wakeRead_.Get(), POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    // A stall polls only the wake pipe: it returns true when ms pass, and false when the server
    // stops or poll fails.
    const int n = poll(&fd, 1, static_cast<int>(left.count()));
    if (n > 0) return false;
    if (n == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Half-close and drain, so unread request bytes do not turn our FIN into a reset
// that could discard the reply before the client reads it.
void CScriptedServer::LingeringClose(CUniqueFd conn) {
  // Sends FIN first, then reads until EOF, an error, a stop or kLingerMs.
  shutdown(conn.Get(), SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLingerMs);
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (PollWithWake(conn.Get(), POLLIN, wakeRead_.Get(), static_cast<int>(left.count())) <= 0)
      return;
    const ssize_t n = recv(conn.Get(), buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
  }
}

}  // namespace testutil
