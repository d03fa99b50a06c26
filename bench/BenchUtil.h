#pragma once
// Timing and the reference tools of the benchmarks.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Seconds a reference tool takes; the benchmark ends when it fails.
inline double TimeTool(std::vector<std::string> args, const char* stdoutPath = "/dev/null") {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = Clock::now();
  pid_t pid = 0;
  int status = 0;
  const bool ran = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                   waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!ran) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
  return Seconds(start);
}

// Our download (`ours` writes to the path given and returns its seconds)
// against curl of the same address into `dir`, interleaved round by round so
// both meet the same machine state. Prints each round and the line
// "NAME: ratio X.XX (ours/curl) ..."; returns the exit status.
inline int RaceAgainstCurl(const char* name, const std::string& url, const std::string& dir, int rounds,
                           const std::function<double(const std::string& out)>& ours) {
  std::vector<double> mine, curl;
  for (int i = 0; i < rounds; ++i) {
    mine.push_back(ours(dir + "/ours.bin"));
    curl.push_back(TimeTool({"curl", "-s", "-f", "-o", dir + "/curl.bin", url}));
    std::printf("round %d: ours %.3f s, curl %.3f s\n", i + 1, mine.back(), curl.back());
  }
  const auto size = std::filesystem::file_size(dir + "/ours.bin");
  if (size != std::filesystem::file_size(dir + "/curl.bin")) {
    std::fprintf(stderr, "the two downloads differ in size\n");
    return 1;
  }
  const double a = Median(mine), b = Median(curl);
  std::printf("%s: ratio %.2f (ours/curl) ours %.3f s, curl %.3f s, median of %d rounds, %.0f MB\n", name, a / b, a,
              b, rounds, static_cast<double>(size) / 1048576.0);
  return 0;
}

}  // namespace bench
