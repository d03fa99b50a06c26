// Stand-in for libFuzzer when no clang with it is at hand: a fixed-seed run
// over inputs built from random bytes and the fragments the reader cares about.
// Files or folders given as arguments are fed first (read only).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Feed(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

void FeedFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Feed(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

std::string RandomInput(std::mt19937& rng) {
  static const std::vector<std::string> fragments = {
      "[", "]", " = ", "=", "\r\n", "\n", "\r", " ", "\t", ";", std::string(1, '\0'),
      "[S]", "[s]", "KEY", "key", "KEY = ", "[S] ", "[]", "a; b ;;c", "\xC4\xE4"};
  std::string input;
  const int parts = static_cast<int>(rng() % 40);
  for (int i = 0; i < parts; ++i) {
    switch (rng() % 8) {
      case 0:
      case 1: {
        const std::size_t n = rng() % 24;
        for (std::size_t k = 0; k < n; ++k) input.push_back(static_cast<char>(rng() & 0xFF));
        break;
      }
      case 2:
        // Runs around the 1023-byte read limit, now and then much longer.
        input.append(rng() % 16 == 0 ? 5000 + rng() % 5000 : 1016 + rng() % 16,
                     "xK[]\r "[rng() % 6]);
        break;
      default:
        input += fragments[rng() % fragments.size()];
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) FeedFile(entry.path());
    } else {
      FeedFile(arg);
    }
  }
  std::mt19937 rng(20240611u);
  constexpr int kInputs = 4000;
  for (int i = 0; i < kInputs; ++i) Feed(RandomInput(rng));
  std::printf("inf_fuzz: %d generated inputs passed\n", kInputs);
  return 0;
}
