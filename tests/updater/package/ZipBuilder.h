#pragma once
// Test packages written with minizip's zip API: (stored name, bytes) in order.
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace package_test {

using Members = std::vector<std::pair<std::string, std::string>>;

inline bool WriteZip(const std::string& path, const Members& members, int method = Z_DEFLATED) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, bytes] : members) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                     Z_DEFAULT_COMPRESSION, 1) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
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
