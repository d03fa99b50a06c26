#pragma once
// The two sides of the extraction benchmarks: the package step and unzip, each
// into an emptied folder; and the arguments both take.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "update/PackageArchive.h"

namespace bench {

struct ExtractArgs {
  std::filesystem::path work;   // created here
  std::size_t sizeMb = 200;
  int rounds = 5;
};

// WORKDIR [SIZE_MB] [ROUNDS]; the usage and exit status 2 when WORKDIR is missing.
inline ExtractArgs ParseExtractArgs(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s WORKDIR [SIZE_MB] [ROUNDS]\n", argv[0]);
    std::exit(2);
  }
  ExtractArgs args;
  args.work = argv[1];
  if (argc > 2) args.sizeMb = std::strtoul(argv[2], nullptr, 10);
  if (argc > 3) args.rounds = std::max(1, std::atoi(argv[3]));
  std::filesystem::create_directories(args.work);
  return args;
}

inline void EmptyFolder(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
}

// Seconds of our extraction; the benchmark ends when it fails or misses a member.
inline double TimeOurExtraction(const std::string& zip, const std::filesystem::path& folder, std::size_t members) {
  EmptyFolder(folder);
  std::vector<std::string> names;
  const auto start = Clock::now();
  const auto result = ExtractPackage(zip, [&](const std::string& bare) { return (folder / bare).string(); }, names);
  const double seconds = Seconds(start);
  if (result != ExtractResult::kOk || names.size() != members) {
    std::fprintf(stderr, "our extraction failed\n");
    std::exit(1);
  }
  return seconds;
}

inline double TimeUnzip(const std::string& zip, const std::filesystem::path& folder) {
  EmptyFolder(folder);
  return TimeTool({"unzip", "-o", "-q", zip, "-d", folder.string()});
}

}  // namespace bench
