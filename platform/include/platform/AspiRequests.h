#pragma once
#include <cstddef>
#include <cstdint>

// The ASPI request blocks, byte offsets within a block. 32-bit fields are
// little-endian; SRB_BufPointer and SRB_PostProc hold values of the manager's
// handle table (HandleTable.h), not addresses.
namespace srb {
// Commands (SRB_Cmd) and the size of their blocks.
inline constexpr std::uint8_t SC_HA_INQUIRY = 0;
inline constexpr std::uint8_t SC_GET_DEV_TYPE = 1;
inline constexpr std::uint8_t SC_EXEC_SCSI_CMD = 2;
inline constexpr std::uint8_t SC_GET_DISK_INFO = 6;
inline constexpr std::size_t kHaInquirySize = 60;
inline constexpr std::size_t kGetDevTypeSize = 12;
inline constexpr std::size_t kGetDiskInfoSize = 24;
inline constexpr std::size_t kExecSize = 80;

// The header every block starts with.
inline constexpr std::size_t kCmd = 0;
inline constexpr std::size_t kStatus = 1;
inline constexpr std::size_t kHaId = 2;
inline constexpr std::size_t kFlags = 3;
inline constexpr std::size_t kTarget = 8;
inline constexpr std::size_t kLun = 9;
// Get device type.
inline constexpr std::size_t kDeviceType = 10;
// Get disk information.
inline constexpr std::size_t kDriveFlags = 10;
inline constexpr std::size_t kInt13HDriveInfo = 11;
// Execute SCSI command.
inline constexpr std::size_t kBufLen = 12;
inline constexpr std::size_t kBufPointer = 16;
inline constexpr std::size_t kSenseLen = 20;
inline constexpr std::size_t kCdbLen = 21;
inline constexpr std::size_t kPostProc = 24;
inline constexpr std::size_t kCdb = 48;
inline constexpr std::size_t kMaxCdbLength = 16;
inline constexpr std::size_t kSenseArea = 64;

// SRB_Flags of the execute request.
inline constexpr std::uint8_t SRB_DIR_IN = 0x08;
inline constexpr std::uint8_t SRB_DIR_OUT = 0x10;
inline constexpr std::uint8_t SRB_EVENT_NOTIFY = 0x40;

// SRB_Status and send results.
inline constexpr std::uint8_t SS_PENDING = 0x00;
inline constexpr std::uint8_t SS_COMP = 0x01;
inline constexpr std::uint8_t SS_ERR = 0x04;
inline constexpr std::uint8_t SS_INVALID_CMD = 0x80;
inline constexpr std::uint8_t SS_INVALID_HA = 0x81;
inline constexpr std::uint8_t SS_NO_DEVICE = 0x82;
inline constexpr std::uint8_t SS_INVALID_SRB = 0xE0;
inline constexpr std::uint8_t SS_NO_ASPI = 0xE3;

inline constexpr std::uint8_t kDirectAccessDevice = 0;   // SRB_DeviceType
inline constexpr std::uint8_t kDriveUnderInt13 = 1;      // SRB_DriveFlags: under INT 13h and DOS control
}  // namespace srb

// The DOS IOCTL of the virtual DOS driver: the register record and the
// drive map record, byte offsets.
namespace dosio {
inline constexpr std::uint32_t VWIN32_DIOC_DOS_IOCTL = 1;   // control code
inline constexpr std::size_t kRegistersSize = 28;
inline constexpr std::size_t kEbx = 0;
inline constexpr std::size_t kEdx = 4;       // a handle-table value for the drive map record
inline constexpr std::size_t kEcx = 8;
inline constexpr std::size_t kEax = 12;
inline constexpr std::size_t kEdi = 16;
inline constexpr std::size_t kEsi = 20;
inline constexpr std::size_t kFlags = 24;
inline constexpr std::uint32_t kCarry = 1;
inline constexpr std::uint32_t kGenericBlockIoctl = 0x440D;   // EAX
inline constexpr std::uint32_t kGetDriveMapInfo = 0x486F;     // ECX: FAT32 category, get drive map information

inline constexpr std::size_t kDriveMapSize = 16;
inline constexpr std::size_t kAllocationLength = 0;
inline constexpr std::size_t kInfoLength = 1;
inline constexpr std::size_t kDriveMapFlags = 2;
inline constexpr std::size_t kInt13Unit = 3;
inline constexpr std::size_t kAssociatedDriveMap = 4;
inline constexpr std::size_t kPartitionStartRba = 8;
}  // namespace dosio
