#pragma once
// A TCP server on 127.0.0.1 inside the test process that plays scripted replies:
// the HTTP faults a real web server will not produce on demand.
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"

namespace testutil {

class CScriptedServer {
 public:
  struct Step {
    enum class Kind { Send, Stall, Close };
    Kind kind = Kind::Close;
    std::string bytes;
    int ms = 0;
  };
  using Script = std::vector<Step>;

  static Step Send(std::string bytes) { return {Step::Kind::Send, std::move(bytes), 0}; }
  static Step Stall(int ms) { return {Step::Kind::Stall, {}, ms}; }
  static Step Close() { return {Step::Kind::Close, {}, 0}; }

  // A whole reply; without a length the body ends when the connection closes.
  static Script Reply(int status, const std::string& reason, const std::string& body,
                      bool withLength = true);
  // Announces the full body's length but closes after `bytesSent` bytes of it.
  static Script DropAfter(const std::string& body, size_t bytesSent);
  // Sends the head, waits `ms`, then sends the body.
  static Script StallAfterHeaders(const std::string& body, int ms);
  // Exactly these bytes, e.g. an odd status line.
  static Script Raw(const std::string& bytes);

  explicit CScriptedServer(Script script = Reply(200, "OK", ""));
  ~CScriptedServer();
  CScriptedServer(const CScriptedServer&) = delete;
  CScriptedServer& operator=(const CScriptedServer&) = delete;

  // One script per connection in order; the last one serves all later connections.
  void SetScripts(std::vector<Script> scripts);
  void SetScript(Script script) { SetScripts({std::move(script)}); }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  // The request heads received so far, one per connection, "\r\n\r\n" included.
  std::vector<std::string> Requests() const;

 private:
  void Run();
  void Serve(CUniqueFd conn);
  bool ReadHead(int fd, std::string& head);
  bool SendAll(int fd, const std::string& bytes);
  bool Wait(int ms);  // false once the server is stopping
  void LingeringClose(CUniqueFd conn);

  CUniqueFd listen_;
  CUniqueFd wakeRead_;
  CUniqueFd wakeWrite_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Script> scripts_;
  size_t next_ = 0;
  std::vector<std::string> requests_;
  std::jthread thread_;  // last: joined before the descriptors close
};

}  // namespace testutil
