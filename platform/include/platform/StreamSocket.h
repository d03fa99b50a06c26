#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// The thread that owns the sockets (the launcher's user-interface thread):
// its readiness notices, timers and posted work. The launcher's window
// provides it over its event loop.
class IEventLoop {
 public:
  virtual ~IEventLoop() = default;
  // Runs `fn` on the loop's thread; callable from any thread.
  virtual void Post(std::function<void()> fn) = 0;
  // `ready` on the loop's thread whenever `fd` can be read (or written); until Unwatch.
  virtual int Watch(int fd, bool forWrite, std::function<void()> ready) = 0;
  virtual void Unwatch(int watchId) = 0;
  // `fn` once after `ms`; Cancel before it fired keeps it from running.
  virtual int SingleShot(int ms, std::function<void()> fn) = 0;
  virtual void Cancel(int timerId) = 0;
};

// What a stream socket reports, always on the loop's thread and never from
// inside one of its own calls.
class ISocketEvents {
 public:
  virtual ~ISocketEvents() = default;
  virtual void OnConnect(int error) = 0;   // 0: connected; else an errno value (or EAI_ code's errno)
  virtual void OnReceive() = 0;            // bytes are waiting
  virtual void OnClose(int error) = 0;     // the peer closed (0) or the connection broke
};

// One TCP connection in the style of the system's message-driven sockets:
// a non-blocking connect whose outcome arrives as OnConnect, then OnReceive
// as data arrives and OnClose at the end. The host name is looked up off the
// loop's thread.
class IStreamSocket {
 public:
  virtual ~IStreamSocket() = default;
  virtual void Connect(const std::string& host, int port) = 0;
  // Bytes sent; 0 when none could be sent now or the connection is gone.
  virtual std::size_t Send(const char* data, std::size_t size) = 0;
  // Bytes received; 0 when none are waiting (or the connection is closed).
  virtual std::size_t Receive(char* data, std::size_t size) = 0;
  virtual void SetReceiveTimeout(int ms) = 0;
  // Shuts both directions and closes; no event arrives afterwards.
  virtual void Close() = 0;
};

std::unique_ptr<IStreamSocket> CreateStreamSocket(IEventLoop& loop, ISocketEvents& events);
