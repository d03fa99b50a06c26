// Decoding of the legacy firmware container against memcpy of the same
// buffer in the same run: prints "descramble: ratio X.XX (ours/memcpy) ...",
// the ratio of the two times (lower is better) and the decode speed in MB/s
// of container bytes read.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "BenchUtil.h"
#include "device/LegacyContainer.h"

using bench::Clock;
using bench::Median;
using bench::Seconds;

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  std::vector<std::uint8_t> image(megabytes << 20);
  std::mt19937 rng(7);
  for (auto& b : image) b = static_cast<std::uint8_t>(rng());
  const std::vector<std::uint8_t> container = BuildContainer(image);
  const std::uint8_t* payload = container.data() + kContainerHeaderBytes;
  const std::size_t units = (container.size() - kContainerHeaderBytes) / kContainerUnitBytes;
  const std::size_t payloadBytes = units * kContainerUnitBytes;
  std::vector<std::uint8_t> decoded(units * kContainerUnitImageBytes);
  std::vector<std::uint8_t> copy(payloadBytes);

  std::vector<double> ours, reference;
  for (int i = 0; i < rounds; ++i) {   // interleaved, so both meet the same machine state
    auto start = Clock::now();
    if (!DecodeUnits(payload, units, decoded.data())) {
      std::fprintf(stderr, "the container does not decode\n");
      return 1;
    }
    ours.push_back(Seconds(start));
    start = Clock::now();
    std::memcpy(copy.data(), payload, payloadBytes);
    reference.push_back(Seconds(start));
    std::printf("round %d: ours %.4f s, memcpy %.4f s\n", i + 1, ours.back(), reference.back());
  }
  if (!std::equal(image.begin(), image.end(), decoded.begin()) || copy[payloadBytes / 2] != payload[payloadBytes / 2]) {
    std::fprintf(stderr, "the decoded image differs from the original\n");
    return 1;
  }
  const double a = Median(ours), b = Median(reference);
  const double mb = payloadBytes / 1e6;
  std::printf("descramble: ratio %.2f (ours/memcpy) %.0f MB/s, memcpy %.0f MB/s, median of %d rounds, %.0f MB\n", a / b,
              mb / a, mb / b, rounds, mb);
  return 0;
}
