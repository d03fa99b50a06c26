// The launcher's range client against curl, the same file from the same
// server in the same run: prints "launcher-fetch: ratio X.XX (ours/curl) ...".
#include <QCoreApplication>
#include <QEventLoop>

#include "BenchUtil.h"
#include "QtEventLoop.h"
#include "RangeClient.h"

namespace {

// Quits the nested loop when the transfer ends, recording whether it completed; progress is
// ignored.
struct Owner : IRangeClientOwner {
  QEventLoop* loop = nullptr;
  bool complete = false;
  void OnRangeProgress(std::uint64_t, std::uint64_t) override {}
  void OnTransferEnded(bool c) override {
    complete = c;
    loop->quit();
  }
  // A hung connection ends the process at once, without cleanup.
  void OnConnectionHung() override { std::_Exit(1); }
};

double TimeOurs(int port, const std::string& path, const std::string& out) {
  // A fresh event source and loop for each round, so no state carries over between rounds.
  CQtEventLoop events;
  QEventLoop loop;
  Owner owner;
  owner.loop = &loop;
  CRangeClient client(events, owner);
  const auto start = bench::Clock::now();
  client.Start("127.0.0.1", port, path, out);
  // Blocks until OnTransferEnded quits the loop, so the time spans start to end of the transfer.
  loop.exec();
  if (!owner.complete) {
    std::fprintf(stderr, "fetch failed: %s\n", path.c_str());
    std::exit(1);
  }
  return bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  // Created before the argument check, since the Qt loops need the application object.
  QCoreApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PORT PATH OUTDIR [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string path = argv[2], dir = argv[3];
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  // curl fetches the same port and path on the loopback address.
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
  return bench::RaceAgainstCurl("launcher-fetch", url, dir, rounds,
                                [&](const std::string& out) { return TimeOurs(port, path, out); });
}
