// The updater's download against curl, the same file from the same server in
// the same run: prints "download: ratio X.XX (ours/curl) ...".
#include <filesystem>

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
  std::vector<double> ours, curl;
  for (int i = 0; i < rounds; ++i) {   // interleaved, so both meet the same machine state
    ours.push_back(TimeOurs(*internet, url, dir + "/ours.bin"));
    curl.push_back(bench::TimeTool({"curl", "-s", "-f", "-o", dir + "/curl.bin", url}));
    std::printf("round %d: ours %.3f s, curl %.3f s\n", i + 1, ours.back(), curl.back());
  }
  const auto size = std::filesystem::file_size(dir + "/ours.bin");
  if (size != std::filesystem::file_size(dir + "/curl.bin")) {
    std::fprintf(stderr, "the two downloads differ in size\n");
    return 1;
  }
  const double a = bench::Median(ours), b = bench::Median(curl);
  std::printf("download: ratio %.2f (ours/curl) ours %.3f s, curl %.3f s, median of %d rounds, %.0f MB\n", a / b, a,
              b, rounds, size / 1048576.0);
  return 0;
}
