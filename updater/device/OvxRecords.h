#pragma once
// The control records of the legacy players' kernel driver: codes, command
// numbers and the byte layout of the request and the response. All numbers
// in the records are little-endian 32-bit values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/DeviceIo.h"

// Control codes (buffered transfer).
inline constexpr std::uint32_t kOvxCommandCode = 0x22E00C;
inline constexpr std::uint32_t kOvxResetTransferCountCode = 0x22E010;
inline constexpr std::uint32_t kOvxTransferCountCode = 0x22E014;
inline constexpr std::uint32_t kOvxDeviceNameCode = 0x22E018;
inline constexpr std::uint32_t kOvxManufacturerNameCode = 0x22E01C;
inline constexpr std::uint32_t kOvxRegisterRemovalCode = 0x222800;
inline constexpr std::uint32_t kOvxForgetRemovalCode = 0x222804;

inline constexpr const char* kOvxNumberedDevice = "\\\\.\\OVXFTR";   // + one decimal digit

// Command numbers of the request record.
enum OvxCommand : std::uint32_t {
  kOvxGetDescriptor = 0,
  kOvxSetDescriptor = 1,
  kOvxNumDrives = 2,
  kOvxOpen = 3,
  kOvxCreate = 4,
  kOvxSeek = 5,
  kOvxTell = 6,
  kOvxLength = 7,
  kOvxGetDate = 8,
  kOvxClose = 9,
  kOvxDelete = 10,
  kOvxOpenDir = 11,
  kOvxReadDir = 12,
  kOvxCloseDir = 13,
  kOvxMakeDir = 14,
  kOvxRemoveDir = 15,
  kOvxTotalSpace = 16,
  kOvxFreeSpace = 17,
  kOvxFormat = 18,
  kOvxStartUpdate = 19,
  kOvxDataSize = 20,
  kOvxLowFormat = 21,
  kOvxReadFatSector = 22,
  kOvxReadFat = 23,
  kOvxWriteFat = 24,
};

inline constexpr std::size_t kOvxRequestSize = 1036;
inline constexpr std::size_t kOvxResponseSize = 264;
inline constexpr std::size_t kOvxNameAreaSize = 1024;
inline constexpr std::size_t kOvxDescriptorAreaSize = 256;
inline constexpr std::size_t kOvxFatDataSize = 528;
inline constexpr std::size_t kOvxDataAreaSize = 256;

// Request offsets.
inline constexpr std::size_t kOvxReqCommand = 0;
inline constexpr std::size_t kOvxReqParam1 = 4;
inline constexpr std::size_t kOvxReqParam2 = 8;      // also the name area and the FAT data area
inline constexpr std::size_t kOvxReqParam3 = 12;     // also the descriptor data area
inline constexpr std::size_t kOvxReqDescriptorLength = 268;
inline constexpr std::size_t kOvxReqLastParam = 1032;
// Response offsets.
inline constexpr std::size_t kOvxRespStatus = 0;
inline constexpr std::size_t kOvxRespValue = 4;      // also the data area
inline constexpr std::size_t kOvxRespDescriptorLength = 260;

inline void OvxPut32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t OvxGet32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

// One request record; every byte not set is 0.
struct OvxRequest {
  std::array<std::uint8_t, kOvxRequestSize> bytes{};

  explicit OvxRequest(std::uint32_t command) { Put(kOvxReqCommand, command); }
  OvxRequest& Put(std::size_t offset, std::uint32_t value) {
    OvxPut32(bytes.data() + offset, value);
    return *this;
  }
  // A path into the name area; false when it does not fit with its NUL.
  bool PutName(std::string_view path) {
    if (path.size() >= kOvxNameAreaSize) return false;
    std::memcpy(bytes.data() + kOvxReqParam2, path.data(), path.size());
    return true;
  }
  void PutData(std::size_t offset, const void* data, std::size_t size) {
    std::memcpy(bytes.data() + offset, data, size);
  }
};

// One response record as the driver filled it.
struct OvxResponse {
  std::array<std::uint8_t, kOvxResponseSize> bytes{};

  std::uint32_t Status() const { return OvxGet32(bytes.data() + kOvxRespStatus); }
  std::uint32_t Value() const { return OvxGet32(bytes.data() + kOvxRespValue); }
  std::uint32_t DescriptorLength() const { return OvxGet32(bytes.data() + kOvxRespDescriptorLength); }
  const std::uint8_t* Data() const { return bytes.data() + kOvxRespValue; }
};
