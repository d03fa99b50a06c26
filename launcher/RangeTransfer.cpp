/*
 * Builds a range request and turns its response into a file. RangeRequest asks for everything from
 * the bytes already received, Receive buffers the head up to its blank line, TakeHead checks
 * status and range and opens "<path>.part", and Write appends body bytes up to the announced
 * total. Closed decides between complete (file renamed into place), short (one more request
 * allowed) and failed. Fail closes and removes the partial file, and the destructor calls it for
 * any transfer that is not complete.
 */
#include "RangeTransfer.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "ControlBytes.h"

namespace {

constexpr std::size_t kHeadLimit = 64 * 1024;
constexpr std::size_t kWriteBuffer = 256 * 1024;
constexpr std::string_view kHeadEnd = "\r\n\r\n";

std::string_view TrimmedView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // ASCII-only lowering is enough for header names.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Decimal digits only, and no more than fit.
std::optional<std::uint64_t> Number(std::string_view s) {
  // Nineteen digits are at most 9999999999999999999, below 2^64, so the loop cannot overflow.
  if (s.empty() || s.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<int> StatusOf(std::string_view line) {
  if (line.substr(0, 5) != "HTTP/") return std::nullopt;
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // Takes the four characters after the first space: "HTTP/1.1 206 Partial" gives "206 ", trimmed
  // to 206, while "200X" fails.
  const auto code = Number(TrimmedView(line.substr(space + 1, 4)));
  if (!code || *code < 100 || *code > 999) return std::nullopt;
  return static_cast<int>(*code);
}

}  // namespace

std::optional<std::string> RangeRequest(const std::string& serverPath, const std::string& host, int port,
                                        std::uint64_t from) {
  // Control bytes are refused, so a path or host cannot start extra header lines.
  if (HasControlByte(serverPath) || HasControlByte(host)) return std::nullopt;
  std::string path;
  // Only spaces are escaped; every other character is sent as it is.
  for (char c : serverPath) path += c == ' ' ? std::string("%20") : std::string(1, c);
  char tail[128];
  // Port 80 and from 1000 give ":80\r\nRange:bytes=1000-\r\nConnection:close\r\n\r\n" after the
  // host; the open-ended range asks for everything from that byte on.
  std::snprintf(tail, sizeof tail, ":%d\r\nRange:bytes=%" PRIu64 "-\r\nConnection:close\r\n\r\n", port, from);
  return "GET " + path + " HTTP/1.1\r\nHost: " + host + tail;
}

std::optional<ResponseHead> ParseResponseHead(std::string_view head) {
  ResponseHead result;
  bool first = true;
  while (!head.empty()) {
    const auto end = head.find('\n');
    const std::string_view line = TrimmedView(head.substr(0, end));
    // A last line without '\n' is still parsed.
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
    if (first) {
      const auto status = StatusOf(line);
      if (!status) return std::nullopt;
      result.status = *status;
      first = false;
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = TrimmedView(line.substr(0, colon));
    const std::string_view value = TrimmedView(line.substr(colon + 1));
    if (SameName(name, "Content-Length")) {
      result.contentLength = Number(value);
      if (!result.contentLength) return std::nullopt;   // a length that cannot be read is no length
    } else if (SameName(name, "Content-Range") && SameName(value.substr(0, 6), "bytes ")) {
      const std::string_view range = value.substr(6);
      // Only the start of "bytes start-end/total" is kept; a start that cannot be read leaves
      // rangeStart empty.
      result.rangeStart = Number(range.substr(0, range.find('-')));
    }
  }
  // An empty head has no status line and is refused.
  if (first) return std::nullopt;
  return result;
}

CRangeTransfer::CRangeTransfer(std::string localHostPath) : path_(std::move(localHostPath)) {}

CRangeTransfer::~CRangeTransfer() {
  if (state_ != State::kComplete) Fail();
}

std::optional<std::string> CRangeTransfer::Request(const std::string& serverPath, const std::string& host, int port) {
  // connections_ allows two requests per transfer: the first and one resume.
  if (state_ == State::kFailed || state_ == State::kComplete || connections_ >= 2) return std::nullopt;
  ++connections_;
  state_ = State::kHead;
  pending_.clear();
  // The range starts at received_, so a resume asks only for the missing bytes.
  auto request = RangeRequest(serverPath, host, port, received_);
  if (!request) Fail();
  return request;
}

bool CRangeTransfer::Receive(std::string_view bytes) {
  if (state_ == State::kBody) return Write(bytes);
  if (state_ != State::kHead) return false;
  pending_.append(bytes);
  const auto end = pending_.find(kHeadEnd);
  if (end == std::string::npos) {
    // Still no blank line: a head longer than 64 KiB fails the transfer.
    if (pending_.size() > kHeadLimit) Fail();
    return state_ != State::kFailed;
  }
  // Bytes after the blank line already belong to the body; cutting them off leaves exactly the
  // head for TakeHead, and they are written once the head is accepted.
  const std::string body = pending_.substr(end + kHeadEnd.size());
  pending_.resize(end + kHeadEnd.size());
  if (!TakeHead()) return false;
  pending_.clear();
  return Write(body);
}

// Only the whole file (200, or 206 from byte 0) or, on the resume, the rest from where it stopped.
bool CRangeTransfer::TakeHead() {
  const auto head = ParseResponseHead(pending_);
  const bool resumed = Resumed();
  if (!head || !head->contentLength || (head->status != 200 && head->status != 206)) {
    Fail();
    return false;
  }
  // A first 206 with start 0 and length 5000 gives total 5000; a resume after 3000 bytes needs
  // 206, start 3000 and length 2000, again total 5000. A 206 without a readable Content-Range
  // counts as starting at 0.
  const std::uint64_t start = head->status == 206 ? head->rangeStart.value_or(0) : 0;
  const std::uint64_t total = start + *head->contentLength;
  const bool resumesHere = head->status == 206 && head->rangeStart == received_ && total == total_;
  if (resumed ? !resumesHere : start != 0) {
    Fail();
    return false;
  }
  total_ = total;
  // The file stays open across the resume, so the second body is appended after the first.
  if (!file_) {
    file_.reset(std::fopen((path_ + ".part").c_str(), "wb"));
    if (!file_) {
      Fail();
      return false;
    }
    std::setvbuf(file_.get(), nullptr, _IOFBF, kWriteBuffer);
  }
  state_ = State::kBody;
  return true;
}

bool CRangeTransfer::Write(std::string_view body) {
  if (body.empty()) return true;
  if (received_ + body.size() > total_ || std::fwrite(body.data(), 1, body.size(), file_.get()) != body.size()) {
    Fail();   // more than announced, or a full disk
    return false;
  }
  received_ += body.size();
  return true;
}

CRangeTransfer::State CRangeTransfer::Closed() {
  // Complete only when every announced byte arrived; the file is closed before the rename, and a
  // failed close or rename falls through to Fail.
  if (state_ == State::kBody && received_ == total_) {
    const bool written = std::fclose(file_.release()) == 0;
    if (written && std::rename((path_ + ".part").c_str(), path_.c_str()) == 0) return state_ = State::kComplete;
  } else if (state_ == State::kBody && connections_ < 2) {
    return state_ = State::kShort;
  }
  Fail();
  return state_;
}

void CRangeTransfer::Fail() {
  if (file_) std::fclose(file_.release());
  std::remove((path_ + ".part").c_str());
  state_ = State::kFailed;
}
