/*
 * Tells whether a drive root such as "C:\" is a direct-access device on an ASPI adapter and, when
 * it is, hands back its INQUIRY vendor and product texts. InquireDrive loads the manager and
 * stores the adapter count in adapterCount_ for Scan, so Scan runs only after it. Scan tries 16
 * targets per adapter: device type and disk info by polled requests, then a 57-byte INQUIRY
 * through ExecuteScsi and SendWithEvent. MatchesRoot ties a device to the root through each
 * letter's INT 13h unit, and every wait is bounded by waitLimit_.
 */
#include "device/AspiInquiry.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "device/ScsiPassThrough.h"
#include "platform/AsciiText.h"
#include "platform/LittleEndian.h"

namespace {

constexpr std::uint8_t kAspiInquiryCdb[6] = {0x12, 0x00, 0x00, 0x00, 0x39, 0x00};
constexpr std::uint8_t kAspiSenseLength = 14;
constexpr int kTargetsPerAdapter = 16;

// The manager may finish a request on another thread while we look.
std::uint8_t StatusOf(std::uint8_t* srb) {
  return std::atomic_ref<std::uint8_t>(srb[srb::kStatus]).load(std::memory_order_acquire);
}

// The module is unloaded on every way out of a query.
class CLoadedAspi {
 public:
  explicit CLoadedAspi(IAspiManager& aspi) : aspi_(aspi) {}
  ~CLoadedAspi() { aspi_.Unload(); }
  CLoadedAspi(const CLoadedAspi&) = delete;
  CLoadedAspi& operator=(const CLoadedAspi&) = delete;

 private:
  IAspiManager& aspi_;
};

}  // namespace

std::size_t CdbLengthOfGroup(std::uint8_t operationCode) {
  // Indexed by the top three bits of the operation code: 0x12 >> 5 is 0, giving 6; 0x28 >> 5 is 1,
  // giving 10. A byte shifted by 5 is at most 7, so the index stays within the eight entries.
  static constexpr std::size_t kLengths[8] = {6, 10, 10, 6, 6, 12, 6, 10};
  return kLengths[operationCode >> 5];
}

bool CAspiInquiry::InquireDrive(std::string_view root, std::span<char> vendor, std::span<char> product,
                                std::span<char>) {
  if (vendor.size() < kInquiryVendorRoom || product.size() < kInquiryProductRoom) return false;
  if (!aspi_.Load()) return false;
  // Made only after Load succeeded, so Unload is paired with a successful Load, including when
  // Scan returns from inside its loops.
  CLoadedAspi loaded(aspi_);
  const std::uint32_t support = aspi_.GetASPI32SupportInfo();
  // The low byte of the support word is the adapter count and the next byte the status; a zero
  // count is reported before the status is looked at.
  adapterCount_ = static_cast<int>(support & 0xFF);
  if (adapterCount_ == 0) {
    std::printf("ASPI reports that no SCSI adapters/emulators exist!\n\n");
    std::fflush(stdout);
    return false;
  }
  if ((support >> 8 & 0xFF) != srb::SS_COMP) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return Scan(root, vendor, product);
}

bool CAspiInquiry::Scan(std::string_view root, std::span<char> vendor, std::span<char> product) {
  // Counts the direct-access devices whose INQUIRY completed, INT 13h or not; the notice below is
  // printed only when this stays 0.
  int answering = 0;
  for (int adapter = 0; adapter < adapterCount_; ++adapter) {
    std::uint8_t inquiry[srb::kHaInquirySize] = {srb::SC_HA_INQUIRY, 0, static_cast<std::uint8_t>(adapter)};
    if (aspi_.SendASPI32Command(inquiry) != srb::SS_COMP) continue;
    for (int target = 0; target < kTargetsPerAdapter; ++target) {
      std::uint8_t type[srb::kGetDevTypeSize] = {srb::SC_GET_DEV_TYPE, 0, static_cast<std::uint8_t>(adapter)};
      type[srb::kTarget] = static_cast<std::uint8_t>(target);
      if (SendAndPoll(type) != srb::SS_COMP || type[srb::kDeviceType] != srb::kDirectAccessDevice) continue;
      std::uint8_t disk[srb::kGetDiskInfoSize] = {srb::SC_GET_DISK_INFO, 0, static_cast<std::uint8_t>(adapter)};
      disk[srb::kTarget] = static_cast<std::uint8_t>(target);
      if (SendAndPoll(disk) != srb::SS_COMP) continue;
      std::array<std::uint8_t, kAspiInquiryLength> data{};
      if (InquireAspiDevice(adapter, target, data) != 0) continue;
      ++answering;
      char foundVendor[kInquiryVendorRoom], foundProduct[kInquiryProductRoom];
      CopyInquiryText(foundVendor, data.data() + kInquiryVendorOffset, kInquiryVendorRoom);
      CopyInquiryText(foundProduct, data.data() + kInquiryProductOffset, kInquiryProductRoom);
      // Counted and copied before this test; only a device the disk info marks as under INT 13h
      // can be matched to a letter.
      if (disk[srb::kDriveFlags] != srb::kDriveUnderInt13) continue;
      // The reported unit is compared with its top bit set; GetInt13Unit gives 0 on failure, which
      // never equals such a value, so a failed lookup never matches.
      if (MatchesRoot(static_cast<std::uint8_t>(disk[srb::kInt13HDriveInfo] | 0x80), root)) {
        std::memcpy(vendor.data(), foundVendor, sizeof foundVendor);
        std::memcpy(product.data(), foundProduct, sizeof foundProduct);
        return true;
      }
    }
  }
  if (answering == 0) {
    std::printf("\nNo Devices Found!\n\n");
    std::fflush(stdout);
  }
  return false;
}

bool CAspiInquiry::MatchesRoot(std::uint8_t unit, std::string_view root) {
  // Opens the DOS driver once per letter; a letter with the same unit but a different root text is
  // passed over and the search goes on.
  for (int drive = 1; drive <= 26; ++drive) {
    if (GetInt13Unit(drive) != unit) continue;
    char driveRoot[4];
    std::snprintf(driveRoot, sizeof driveRoot, "%c:\\", 'A' + drive - 1);
    if (SameText(driveRoot, root)) return true;
  }
  return false;
}

// Polled, as the manager's requests other than execute are; the result is what the send returned.
std::uint32_t CAspiInquiry::SendAndPoll(std::uint8_t* srb) {
  const std::uint32_t sent = aspi_.SendASPI32Command(srb);
  // If the status still reads pending when the deadline passes, the loop ends anyway and the
  // caller sees only what the send returned.
  const auto deadline = std::chrono::steady_clock::now() + waitLimit_;
  while (StatusOf(srb) == srb::SS_PENDING && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  return sent;
}

std::uint8_t CAspiInquiry::GetInt13Unit(int drive) {
  std::unique_ptr<IDosDriverHandle> driver = dos_.Open();
  if (!driver) return 0;
  // Only the first byte is set, to the structure's size. The buffer's table entry lives to the end
  // of the function, covering the Control call that gets its value in EDX.
  std::uint8_t driveMap[dosio::kDriveMapSize] = {dosio::kDriveMapSize};
  CHandleTable::CEntry mapValue = dos_.Handles().AddBuffer(driveMap, sizeof driveMap);
  std::uint8_t registers[dosio::kRegistersSize] = {};
  PutLe32(registers + dosio::kEbx, static_cast<std::uint32_t>(drive));
  PutLe32(registers + dosio::kEdx, mapValue.Value());
  PutLe32(registers + dosio::kEcx, dosio::kGetDriveMapInfo);
  PutLe32(registers + dosio::kEax, dosio::kGenericBlockIoctl);
  // Carry is set before the call, so one that leaves it set yields 0, as a failed Control does.
  PutLe32(registers + dosio::kFlags, dosio::kCarry);
  if (!driver->Control(dosio::VWIN32_DIOC_DOS_IOCTL, registers, sizeof registers) ||
      (GetLe32(registers + dosio::kFlags) & dosio::kCarry) != 0)
    return 0;
  return driveMap[dosio::kInt13Unit];
}

std::uint32_t CAspiInquiry::SendWithEvent(std::uint8_t* srb) {
  CAspiEvent event;
  // Released before the event dies: the manager cannot signal it afterwards.
  CHandleTable::CEntry eventValue = aspi_.Handles().AddEvent(event);
  PutLe32(srb + srb::kPostProc, eventValue.Value());
  srb[srb::kFlags] |= srb::SRB_EVENT_NOTIFY;
  const std::uint32_t sent = aspi_.SendASPI32Command(srb);
  if (sent != srb::SS_PENDING) return sent;
  // After a timeout the status may still read pending, which is not completion, so
  // InquireAspiDevice counts it as a failure.
  event.Wait(waitLimit_);
  return StatusOf(srb);
}

std::uint32_t CAspiInquiry::ExecuteScsi(int adapter, int target, std::span<const std::uint8_t> cdb, void* data,
                                        int length) {
  const std::size_t cdbLength = cdb.empty() ? 0 : CdbLengthOfGroup(cdb[0]);
  // An empty span or one shorter than its group's length is refused; bytes past that length are
  // not copied.
  if (cdb.size() < cdbLength || cdbLength == 0) return srb::SS_INVALID_SRB;
  // The sign of `length` picks the direction, its magnitude the size: InquireAspiDevice passes
  // -57, giving 57 bytes in; 0 sets no direction and 0 bytes.
  const auto bytes = static_cast<std::uint32_t>(std::llabs(static_cast<long long>(length)));
  std::uint8_t request[srb::kExecSize] = {srb::SC_EXEC_SCSI_CMD, 0, static_cast<std::uint8_t>(adapter)};
  request[srb::kFlags] = length > 0 ? srb::SRB_DIR_OUT : length < 0 ? srb::SRB_DIR_IN : 0;
  request[srb::kTarget] = static_cast<std::uint8_t>(target);
  request[srb::kLun] = 0;
  CHandleTable::CEntry buffer = aspi_.Handles().AddBuffer(data, data != nullptr ? bytes : 0);
  PutLe32(request + srb::kBufLen, bytes);
  PutLe32(request + srb::kBufPointer, buffer.Value());
  request[srb::kSenseLen] = kAspiSenseLength;
  request[srb::kCdbLen] = static_cast<std::uint8_t>(cdbLength);
  std::memcpy(request + srb::kCdb, cdb.data(), cdbLength);
  return SendWithEvent(request);
}

int CAspiInquiry::InquireAspiDevice(int adapter, int target, std::span<std::uint8_t, kAspiInquiryLength> data) {
  return ExecuteScsi(adapter, target, kAspiInquiryCdb, data.data(), -static_cast<int>(kAspiInquiryLength)) == srb::SS_COMP ? 0 : 1;
}
