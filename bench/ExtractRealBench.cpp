// Extraction of a package made of real program data (this machine's shared
// libraries and programs, deflated at level 6 as zip tools make it) by the
// package step against `unzip -o` of the same file, in the same run; also
// zlib's own inflate of the same members, the limit for this format. Prints
// "extract-real: ratio X.XX (ours/unzip) ...".
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ExtractTiming.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::Seconds;

namespace {

constexpr std::size_t kMiB = 1 << 20;
constexpr int kMembers = 8;
constexpr int kLevel = 6;
// Walked in this order; a folder that does not exist yields nothing and the next is tried.
const char* const kSources[] = {"/usr/lib/x86_64-linux-gnu", "/usr/lib", "/usr/bin", "/usr/libexec"};

// Regular files of the program folders, in a fixed order, until `bytes` are found.
std::vector<fs::path> ProgramFiles(std::size_t bytes) {
  std::vector<fs::path> files;
  std::size_t total = 0;
  for (const char* folder : kSources) {
    std::error_code ec;
    std::vector<fs::path> found;
    // The error_code forms keep a folder that cannot be read from throwing; a failed start leaves
    // the iterator at its end.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // An error stops the walk of this folder but keeps what it found so far.
      if (ec) break;
      // is_regular_file follows links, so links are left out by name to keep one file from being
      // read twice.
      if (it->is_regular_file(ec) && !it->is_symlink(ec)) found.push_back(it->path());
    }
    // Sorted because directory order is unspecified; the same machine then always gives the same
    // package.
    std::sort(found.begin(), found.end());
    for (const auto& f : found) {
      // The check comes before each file, so the last file taken may go past `bytes`.
      if (total >= bytes) return files;
      files.push_back(f);
      total += fs::file_size(f, ec);
    }
  }
  return files;
}

bool OpenMember(zipFile zip, int member) {
  const std::string name = "A20/a20part" + std::to_string(member) + ".mi4";
  zip_fileinfo info{};
  // Deflate at kLevel with zip64 records.
  return zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, kLevel, 1) ==
         ZIP_OK;
}

// kMembers members of equal size, each the next stretch of the program files.
bool MakePackage(const std::string& path, std::size_t sizeMb) {
  // For 200 MB: 209715200 / 8 = 26214400 bytes, 25 MiB per member.
  const std::size_t memberBytes = sizeMb * kMiB / kMembers;
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  int member = 0;
  std::size_t inMember = 0;
  bool ok = OpenMember(zip, member);
  std::vector<char> block(kMiB);
  for (const fs::path& file : ProgramFiles(sizeMb * kMiB)) {
    std::ifstream in(file, std::ios::binary);
    // Reads up to 1 MiB at a time; a short last read still passes with gcount() > 0, and reading
    // stops once all members are full.
    while (ok && member < kMembers && (in.read(block.data(), static_cast<std::streamsize>(block.size())), in.gcount() > 0)) {
      const char* data = block.data();
      std::size_t left = static_cast<std::size_t>(in.gcount());
      while (ok && left > 0 && member < kMembers) {
        // A block can straddle two members: with 100 bytes left in the member and a 1 MiB block,
        // 100 bytes close it and the next pass writes the rest into the next member.
        const std::size_t take = std::min(left, memberBytes - inMember);
        ok = zipWriteInFileInZip(zip, data, static_cast<unsigned>(take)) == ZIP_OK;
        data += take, left -= take, inMember += take;
        if (inMember < memberBytes) continue;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
        inMember = 0;
        // No member is opened after the last one, so member == kMembers marks a full package.
        if (++member < kMembers) ok = ok && OpenMember(zip, member);
      }
    }
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok && member == kMembers;   // short of data: no package
}


// Reports and exits with status 1.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}


// zlib's inflate of every member's raw deflate data into memory: no files, no CRC.
double ZlibInflate(const std::string& zip, std::size_t& outBytes) {
  unzFile archive = unzOpen64(zip.c_str());
  if (!archive) Fail("cannot open the package");
  std::vector<unsigned char> in(256 * 1024), out(256 * 1024);
  outBytes = 0;
  double seconds = 0;
  for (int more = unzGoToFirstFile(archive); more == UNZ_OK; more = unzGoToNextFile(archive)) {
    int method = 0, level = 0;
    // raw = 1 makes unzReadCurrentFile hand back the stored deflate bytes uninflated, which is why
    // raw inflate follows.
    if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK) Fail("cannot read a member");
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header or trailer.
    inflateInit2(&z, -MAX_WBITS);
    // Timing starts after the member is opened, so opening is left out but reading the compressed
    // bytes is timed.
    const auto start = Clock::now();
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      const int got = unzReadCurrentFile(archive, in.data(), static_cast<unsigned>(in.size()));
      // Zero or less ends the member: no more data or a read error.
      if (got <= 0) break;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(got);
      // The same 256 KiB output buffer is refilled until this input is used up; the output itself
      // is discarded.
      while (z.avail_in > 0 && status != Z_STREAM_END) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) Fail("zlib cannot inflate a member");
        // Sums the inflated bytes over all members; the count is reset on each call, so it holds
        // one full pass.
        outBytes += out.size() - z.avail_out;
      }
    }
    seconds += Seconds(start);
    inflateEnd(&z);
    unzCloseCurrentFile(archive);
  }
  unzClose(archive);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [work, sizeMb, rounds] = bench::ParseExtractArgs(argc, argv);
  const std::string zip = (work / ("package-" + std::to_string(sizeMb) + ".zip")).string();
  // The package is kept between runs and reused by size; a failed build is removed so a partial
  // file is never reused.
  if (!fs::exists(zip) && !MakePackage(zip, sizeMb)) {
    fs::remove(zip);
    Fail("cannot build the package");
  }
  std::vector<double> ours, unzip, zlib;
  std::size_t bytes = 0;
  for (int i = 0; i < rounds; ++i) {
    ours.push_back(bench::TimeOurExtraction(zip, work / "ours", kMembers));
    unzip.push_back(bench::TimeUnzip(zip, work / "unzip"));
    zlib.push_back(ZlibInflate(zip, bytes));
    std::printf("round %d: ours %.3f s, unzip %.3f s, zlib inflate %.3f s\n", i + 1, ours.back(), unzip.back(),
                zlib.back());
  }
  fs::remove_all(work / "ours");
  fs::remove_all(work / "unzip");
  const double a = bench::Median(ours), b = bench::Median(unzip), z = bench::Median(zlib);
  // Uncompressed megabytes from zlib's count, so every MB/s below is measured in output bytes.
  const double mb = static_cast<double>(bytes) / kMiB;
  std::printf("extract-real: ratio %.2f (ours/unzip) ours %.3f s (%.0f MB/s), unzip %.3f s, zlib inflate alone %.0f MB/s, "
              "median of %d rounds, %.0f MB of program data in %.0f MB deflated at level %d\n",
              a / b, a, mb / a, b, mb / z, rounds, mb, static_cast<double>(fs::file_size(zip)) / kMiB, kLevel);
  return 0;
}
