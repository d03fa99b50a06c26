/*
 * Lets a running simulation change its device board through text lines written to a FIFO. Start
 * makes or checks the FIFO, opens it together with a private stop pipe, and runs Run on a thread.
 * Run polls both descriptors and passes whatever the FIFO yields to Consume. Consume splits that
 * into lines and applies each with ApplyWorldControlLine. Stop writes one byte to the stop pipe,
 * joins the thread, closes every descriptor, and removes the FIFO only if Start made it.
 */
#include "sim/SimWorldControl.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/SimDeviceBoard.h"

namespace {

// Splits on any whitespace, so repeated spaces or tabs between words make no difference.
std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

std::string ApplyWorldControlLine(CSimDeviceBoard& board, std::string_view line) {
  const std::vector<std::string> w = Words(line);
  // A blank line is not an error and produces no message.
  if (w.empty()) return {};
  const std::string& verb = w[0];
  if (w.size() < 2) return "no device named";
  // An unknown id would otherwise become a device of its own on the board.
  if (!board.Known(w[1])) return "unknown device \"" + w[1] + "\"";
  // "plug d1" plugs d1 in; "plug d1 now" has three words and ends as "not understood".
  if ((verb == "plug" || verb == "unplug") && w.size() == 2) {
    board.SetPlugged(w[1], verb == "plug");
    return {};
  }
  // "fault d1 open-fails on" sets the fault; any last word other than on or off is not understood.
  if (verb == "fault" && w.size() == 4 && (w[3] == "on" || w[3] == "off")) {
    board.SetFault(w[1], w[2], w[3] == "on");
    return {};
  }
  return "not understood";
}

CSimWorldControl::CSimWorldControl(std::shared_ptr<CSimDeviceBoard> board, std::string fifoPath)
    : board_(std::move(board)), path_(std::move(fifoPath)) {}

CSimWorldControl::~CSimWorldControl() { Stop(); }

bool CSimWorldControl::Start() {
  // A second Start while the thread runs returns false and leaves every descriptor as it is.
  if (thread_.joinable()) return false;
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) {
    // Mode 0600 lets only the owner write control lines.
    if (mkfifo(path_.c_str(), 0600) != 0) return std::perror(path_.c_str()), false;
    madeFifo_ = true;
  } else if (!S_ISFIFO(st.st_mode)) {
    std::fprintf(stderr, "%s: not a FIFO\n", path_.c_str());
    return false;
  }
  // Read and write: the FIFO then always has a writer, and poll() does not
  // report a hang-up after each writer leaves.
  fifo_.Reset(open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  int ends[2];
  // If the pipe fails, madeFifo_ stays true, so the Stop in the destructor still removes the FIFO
  // that was made.
  if (!fifo_ || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror(path_.c_str());
    fifo_.Reset();
    return false;
  }
  stopRead_.Reset(ends[0]);
  stopWrite_.Reset(ends[1]);
  // The thread starts only after all three descriptors are valid, since Run reads them without a
  // lock.
  thread_ = std::thread([this] { Run(); });
  return true;
}

void CSimWorldControl::Stop() {
  if (thread_.joinable()) {
    const char byte = 1;
    // The byte makes the stop end readable, and Run returns on that; joining first would wait
    // forever.
    if (write(stopWrite_.Get(), &byte, 1) < 0) std::perror("world control: stop");
    thread_.join();
  }
  fifo_.Reset();
  stopRead_.Reset();
  stopWrite_.Reset();
  if (madeFifo_) unlink(path_.c_str());
  madeFifo_ = false;
}

void CSimWorldControl::Run() {
  pollfd fds[2] = {{stopRead_.Get(), POLLIN, 0}, {fifo_.Get(), POLLIN, 0}};
  for (;;) {
    // The timeout of -1 waits indefinitely. An interrupted poll is retried, but any other poll
    // error ends the thread with no message.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop is checked before reading, so Stop wins even when control data is waiting.
    if (fds[0].revents != 0) return;
    char buffer[512];
    // The read does not block. A call that finds nothing gives n <= 0 and is skipped.
    const ssize_t n = read(fifo_.Get(), buffer, sizeof buffer);
    if (n > 0) Consume(buffer, static_cast<std::size_t>(n));
  }
}

void CSimWorldControl::Consume(const char* bytes, std::size_t size) {
  pending_.append(bytes, size);
  // From "plug a\nunpl", "plug a" is applied and "unpl" waits for the rest of its line in a later
  // chunk.
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    const std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (const std::string error = ApplyWorldControlLine(*board_, line); !error.empty())
      std::fprintf(stderr, "world control: \"%s\": %s\n", line.c_str(), error.c_str());
  }
  // Checked after all complete lines are taken, so only an unfinished tail over 4096 bytes is
  // dropped; the part of that line arriving later is then read as a line of its own.
  if (pending_.size() > 4096) pending_.clear();   // a line that never ends is dropped
}
