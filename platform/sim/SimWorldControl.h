#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/UniqueFd.h"

class CSimDeviceBoard;

// One line of the run-time control: "plug ID", "unplug ID" or
// "fault ID NAME on|off". Returns an empty text when applied, else why not.
std::string ApplyWorldControlLine(CSimDeviceBoard& board, std::string_view line);

// Reads control lines from a FIFO (made when absent, removed again at the
// end) on a thread of its own, so a running program's world can change.
class CSimWorldControl {
 public:
  CSimWorldControl(std::shared_ptr<CSimDeviceBoard> board, std::string fifoPath);
  ~CSimWorldControl();
  CSimWorldControl(const CSimWorldControl&) = delete;
  CSimWorldControl& operator=(const CSimWorldControl&) = delete;

  bool Start();
  void Stop();

 private:
  void Run();
  void Consume(const char* bytes, std::size_t size);

  std::shared_ptr<CSimDeviceBoard> board_;
  std::string path_;
  bool madeFifo_ = false;
  CUniqueFd fifo_;
  CUniqueFd stopRead_;
  CUniqueFd stopWrite_;
  std::string pending_;
  std::thread thread_;
};
