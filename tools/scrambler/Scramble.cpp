// corvan_scramble IMAGE OUT: writes the legacy firmware container of IMAGE
// (zero-padded to whole 500-byte units) to OUT.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "device/LegacyContainer.h"

// Exit status 2 means wrong usage and 1 a read, build or write failure.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IMAGE OUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  // The whole file is read as raw bytes; the double parentheses keep this a variable, not a
  // function declaration.
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::uint8_t> container = BuildContainer(image);
  // BuildContainer gives an empty vector for an empty or oversized image, which the message
  // reports.
  if (container.empty()) {
    std::fprintf(stderr, "%s: %s is empty or too large for a container\n", argv[0], argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
  // Flush checks both the write and the open, since neither was tested before.
  if (!out.flush()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
