/*
 * Builds zip files for the package tests with minizip and zlib. WriteZip stores each (name, bytes)
 * pair in the given order with one compression method. WriteLyingZip writes a single member from
 * RawDeflate's output, with whatever size and CRC the caller passes in its header, so readers can
 * be checked against a header that disagrees with the content. Crc gives the zlib CRC-32 for an
 * honest header, and kFirmwareInf is CRLF-separated INF text to pack as a member.
 */
#pragma once
// Test packages written with minizip's zip API: (stored name, bytes) in order.
#include <zip.h>
#include <zlib.h>

#include <cstdint>

#include <string>
#include <utility>
#include <vector>

namespace package_test {

using Members = std::vector<std::pair<std::string, std::string>>;

// After the first failing step, `ok &&` skips every later minizip call for all remaining members.
inline bool WriteZip(const std::string& path, const Members& members, int method = Z_DEFLATED) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, bytes] : members) {
    zip_fileinfo info{};
    // The trailing 1 asks minizip for zip64 records; a method of 0 would store the bytes
    // uncompressed.
    ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                     Z_DEFAULT_COMPRESSION, 1) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose sits left of `&& ok`, so it runs even after a failed member and the handle is always
  // closed.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Raw deflate data of `bytes`, as a zip member holds it.
inline std::string RawDeflate(const std::string& bytes) {
  z_stream z{};
  // Negative window bits give raw deflate data with no zlib header or trailer, which is the form a
  // zip member holds.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer so that the single Z_FINISH call can complete the stream.
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// One deflated member whose header declares `declaredSize` and `crc`, whatever `bytes` hold.
inline bool WriteLyingZip(const std::string& path, const std::string& name, const std::string& bytes,
                          std::uint64_t declaredSize, std::uint32_t crc) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  zip_fileinfo info{};
  const std::string raw = RawDeflate(bytes);
  // The first 1 after the level is the raw flag: minizip takes the written bytes as already
  // compressed and computes no CRC of its own.
  bool ok = zipOpenNewFileInZip2_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 1, 1) == ZIP_OK;
  ok = ok && zipWriteInFileInZip(zip, raw.data(), static_cast<unsigned>(raw.size())) == ZIP_OK;
  // The header records declaredSize and crc as the uncompressed size and CRC, while the compressed
  // size comes from the bytes actually written.
  ok = ok && zipCloseFileInZipRaw64(zip, declaredSize, crc) == ZIP_OK;
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The CRC starts from 0, so an empty string gives 0.
inline std::uint32_t Crc(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The example package's "firmware.inf", with the operation sections of a mode change.
inline const char* kFirmwareInf =
    "[Corvan_A20]\r\n"
    "ISPMC = No\r\n"
    "[Corvan_A20_ENG_UMS_EU_1024]\r\n"
    "FIRMWARE_VERSION = 1.12\r\n"
    "[Corvan_A20_ENG_UMS_EU_1024_TOMSC]\r\n"
    "[COPY_FILES]\r\n"
    "FILES = A20boot.mi4; a20sys.mi4 ; version.inf;\r\n"
    "a20boot.mi4 = \\SYSTEM\\a20boot.mi4\r\n"
    "[COPY_FILES_FOR_BURNKEY]\r\n"
    "FILES = a20burn.mi4;a20boot.mi4;a20sys.mi4;version.inf\r\n";

}  // namespace package_test
