// Extraction of a firmware package by the package step against `unzip -o` of
// the same file into an empty folder, in the same run: prints
// "extract: ratio X.XX (ours/unzip) ...".
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ExtractTiming.h"

namespace fs = std::filesystem;

namespace {

// One chunk is a mebibyte, so a member of N chunks holds N MiB.
constexpr std::size_t kMiB = 1 << 20;
constexpr int kMembers = 4;

// Firmware images: mostly incompressible code and data, with padded areas.
std::vector<char> ImageChunk(std::mt19937_64& random) {
  std::vector<char> chunk(kMiB);
  auto* words = reinterpret_cast<std::uint64_t*>(chunk.data());
  // For 1 MiB: 131072 words, times 7/8 gives 114688 random words; the last 128 KiB stays zero from
  // the vector's construction and stands for padding.
  const std::size_t randomWords = chunk.size() / 8 * 7 / 8;
  for (std::size_t i = 0; i < randomWords; ++i) words[i] = random();
  return chunk;
}

bool MakePackage(const std::string& path, std::size_t sizeMb) {
  // APPEND_STATUS_CREATE starts a new archive at the path.
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  std::mt19937_64 random(2026);
  bool ok = true;
  for (int m = 0; m < kMembers && ok; ++m) {
    const std::string name = "A20/a20part" + std::to_string(m) + ".mi4";
    zip_fileinfo info{};
    // Deflate at level 1 with zip64 records, under the same member names the package step expects.
    ok = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1) == ZIP_OK;
    // Integer division: 200 MB gives 50 chunks per member, 202 MB also gives 50, and less than 4
    // MB leaves every member empty.
    for (std::size_t mb = 0; ok && mb < sizeMb / kMembers; ++mb) {
      const std::vector<char> chunk = ImageChunk(random);
      ok = zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(chunk.size())) == ZIP_OK;
    }
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // The archive is closed even after a failed write, and then the earlier result decides.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [work, sizeMb, rounds] = bench::ParseExtractArgs(argc, argv);
  const std::string zip = (work / "package.zip").string();
  if (!MakePackage(zip, sizeMb)) {
    std::fprintf(stderr, "cannot build the package %s\n", zip.c_str());
    return 1;
  }
  std::vector<double> ours, unzip;
  for (int i = 0; i < rounds; ++i) {
    // Each side empties its own folder first, and the two alternate so both meet the same cache
    // state.
    ours.push_back(bench::TimeOurExtraction(zip, work / "ours", kMembers));
    unzip.push_back(bench::TimeUnzip(zip, work / "unzip"));
    std::printf("round %d: ours %.3f s, unzip %.3f s\n", i + 1, ours.back(), unzip.back());
  }
  // The package and both outputs are removed, so every run builds a new package.
  fs::remove_all(work / "ours");
  fs::remove_all(work / "unzip");
  fs::remove(zip);
  const double a = bench::Median(ours), b = bench::Median(unzip);
  std::printf("extract: ratio %.2f (ours/unzip) ours %.3f s, unzip %.3f s, median of %d rounds, %zu MB deflated\n",
              a / b, a, b, rounds, sizeMb);
  return 0;
}
