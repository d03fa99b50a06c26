// The updater's download against curl, the same file from the same server in
// the same run: prints "download: ratio X.XX (ours/curl) ...".
#include "BenchUtil.h"
#include "catalogue/CatalogueDownload.h"
#include "platform/Internet.h"

namespace {

double TimeOurs(IInternet& internet, const std::string& url, const std::string& out) {
  const auto start = bench::Clock::now();
  if (DownloadToFile(internet, url, out) != 1) {
    std::fprintf(stderr, "download failed: %s\n", url.c_str());
    std::exit(1);
  }
  return bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s URL OUTDIR [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string url = argv[1], dir = argv[2];
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  auto internet = CreateCurlInternet();
  return bench::RaceAgainstCurl("download", url, dir, rounds,
                                [&](const std::string& out) { return TimeOurs(*internet, url, out); });
}
