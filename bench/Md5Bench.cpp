// The launcher's MD5 of a file against md5sum of the same file, same run:
// prints "md5: ratio X.XX (ours/md5sum) ...".
#include <filesystem>

#include "BenchUtil.h"
#include "FileDigest.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<double> ours, tool;
  std::string digest;
  for (int i = 0; i < rounds; ++i) {   // interleaved, so both meet the same page cache
    const auto start = bench::Clock::now();
    digest = FileMd5Hex(file);
    ours.push_back(bench::Seconds(start));
    tool.push_back(bench::TimeTool({"md5sum", file}));
    std::printf("round %d: ours %.3f s, md5sum %.3f s\n", i + 1, ours.back(), tool.back());
  }
  if (digest.size() != 32) return 1;
  const double a = bench::Median(ours), b = bench::Median(tool);
  std::printf("md5: ratio %.2f (ours/md5sum) ours %.3f s, md5sum %.3f s, median of %d rounds, %.0f MB\n", a / b, a, b,
              rounds, std::filesystem::file_size(file) / 1048576.0);
  return 0;
}
