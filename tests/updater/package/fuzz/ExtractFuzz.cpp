// Fuzz target for package extraction: any bytes as a zip end in one of the
// three results, every listed name is a bare name with its file in the
// target folder, and nothing else is left there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "update/PackageArchive.h"

namespace fs = std::filesystem;

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// In the folder the target runs in (the build tree under ctest).
const fs::path& Work() {
  static const fs::path work = [] {
    fs::path dir = fs::current_path() / ("extract_fuzz_work-" + std::to_string(::getpid()));
    fs::create_directories(dir / "out");
    return dir;
  }();
  return work;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path zip = Work() / "input.zip", out = Work() / "out";
  {
    std::ofstream file(zip, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<std::string> names;
  const ExtractResult result =
      ExtractPackage(zip.string(), [&](const std::string& bare) { return (out / bare).string(); }, names);
  Require(result == ExtractResult::kOk || result == ExtractResult::kNotZip || result == ExtractResult::kBadMember);
  std::set<std::string> listed;
  for (const std::string& name : names) {
    Require(!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos);
    Require(fs::is_regular_file(out / name));
    listed.insert(name);
  }
  for (const auto& entry : fs::directory_iterator(out)) {
    Require(listed.count(entry.path().filename().string()) == 1);   // a refused member leaves nothing
    fs::remove(entry.path());
  }
  fs::remove(zip);
  return 0;
}
