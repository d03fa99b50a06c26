// The updater's download against curl, the same file from the same server in
// the same run: prints "download: ratio X.XX (ours/curl) ...".
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/CatalogueDownload.h"
#include "platform/Internet.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double TimeOurs(IInternet& internet, const std::string& url, const std::string& out) {
  const auto start = Clock::now();
  if (DownloadToFile(internet, url, out) != 1) {
    std::fprintf(stderr, "download failed: %s\n", url.c_str());
    std::exit(1);
  }
  return Seconds(start);
}

double TimeCurl(const std::string& url, const std::string& out) {
  const char* argv[] = {"curl", "-s", "-f", "-o", out.c_str(), url.c_str(), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "curl failed: %s\n", url.c_str());
    std::exit(1);
  }
  return Seconds(start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
    curl.push_back(TimeCurl(url, dir + "/curl.bin"));
    std::printf("round %d: ours %.3f s, curl %.3f s\n", i + 1, ours.back(), curl.back());
  }
  const auto size = std::filesystem::file_size(dir + "/ours.bin");
  if (size != std::filesystem::file_size(dir + "/curl.bin")) {
    std::fprintf(stderr, "the two downloads differ in size\n");
    return 1;
  }
  const double a = Median(ours), b = Median(curl);
  std::printf("download: ratio %.2f (ours/curl) ours %.3f s, curl %.3f s, median of %d rounds, %.0f MB\n", a / b, a,
              b, rounds, size / 1048576.0);
  return 0;
}
