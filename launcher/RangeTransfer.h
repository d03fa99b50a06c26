#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UniqueHandle.h"

// One transfer of the launcher's HTTP/1.1 range client, apart from the
// socket: the request, the response head, the body streamed into the file.
// The file is written as localPath + ".part" and takes its name only when
// complete; a transfer that fails leaves no file.

// "GET path HTTP/1.1" with Host, "Range:bytes=FROM-" and "Connection:close";
// spaces in the path sent as "%20". None for a path with control bytes.
std::optional<std::string> RangeRequest(const std::string& serverPath, const std::string& host, int port,
                                        std::uint64_t from);

struct ResponseHead {
  int status = 0;
  std::optional<std::uint64_t> contentLength;
  std::optional<std::uint64_t> rangeStart;   // "Content-Range: bytes START-..."
};
// The head up to and including its blank line; header names in any letter case.
std::optional<ResponseHead> ParseResponseHead(std::string_view head);

class CRangeTransfer {
 public:
  enum class State { kHead, kBody, kComplete, kShort, kFailed };

  explicit CRangeTransfer(std::string localHostPath);
  ~CRangeTransfer();   // an unfinished file is removed
  CRangeTransfer(const CRangeTransfer&) = delete;
  CRangeTransfer& operator=(const CRangeTransfer&) = delete;

  // The request of the next connection: from byte 0, then from what arrived (a resume).
  std::optional<std::string> Request(const std::string& serverPath, const std::string& host, int port);
  // Bytes of the connection; false once the transfer failed.
  bool Receive(std::string_view bytes);
  // The connection closed: complete (renamed), short (a resume may follow) or failed.
  State Closed();
  void Fail();   // ends the transfer and removes its file

  State GetState() const { return state_; }
  std::uint64_t Received() const { return received_; }
  std::uint64_t Total() const { return total_; }
  bool Resumed() const { return connections_ > 1; }

 private:
  bool TakeHead();
  bool Write(std::string_view body);

  std::string path_;
  UniqueFile file_;
  State state_ = State::kHead;
  std::string pending_;
  std::uint64_t received_ = 0;
  std::uint64_t total_ = 0;
  int connections_ = 0;
};
