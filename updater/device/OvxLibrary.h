#pragma once
// The legacy players' device library: one connection per process to the
// maker's kernel driver, and the 34 functions the updater exports under the
// prefix Ovx_ (plain C, visible to dlsym on the running updater).
#include <stdint.h>

#include <string>

class IDeviceIo;

// Binds the library to the platform's device I/O; the program calls it at
// start, tests bind a simulated one. A connection made through the previous
// binding is ended first. Null leaves the library without devices.
void OvxBindDeviceIo(IDeviceIo* io);

// The library's trace file (a host path; empty: no trace). The program puts
// it in the cache folder, never the current folder, which is the user's.
inline constexpr const char* kOvxTraceName = "test.dat";
void OvxSetTraceFile(const std::string& hostPath);
std::string OvxTraceFile();

// What the connection is now: 0 none, 1 interface class, 2 numbered device.
int OvxConnectionKind();
// Whether the primary / secondary handle is open.
bool OvxPrimaryOpen();
bool OvxSecondaryOpen();

extern "C" {

// One entry of the lists of Ovx_ReadFatByName: a name and the 16-bit fields
// of the raw directory record. Allocated with malloc; the caller frees each.
struct OvxFatEntry {
  char name[256];
  uint16_t createTime;
  uint16_t createDate;
  uint16_t accessDate;
  uint16_t clusterHigh;
  uint16_t writeTime;
  uint16_t writeDate;
  uint16_t clusterLow;
  struct OvxFatEntry* next;
};

int Ovx_OpenDevice(void);
void Ovx_CloseDevice(void);
int Ovx_GetDescriptor(uint32_t index, uint32_t subIndex, uint8_t* buffer, uint32_t* length);
int Ovx_SetDescriptor(uint32_t index, uint32_t subIndex, const uint8_t* data, uint32_t length);
uint32_t Ovx_NumDrives(void);
int Ovx_Open(uint32_t drive, const char* path, uint32_t mode);
int Ovx_Create(uint32_t drive, const char* path, uint32_t mode);
uint32_t Ovx_Read(void* buffer, uint32_t length);
uint32_t Ovx_Write(const void* buffer, uint32_t length);
int Ovx_Seek(uint32_t position);
uint32_t Ovx_Tell(void);
uint32_t Ovx_Length(void);
uint32_t Ovx_GetDate(void);
int Ovx_Close(void);
int Ovx_Delete(uint32_t drive, const char* path);
int Ovx_OpenDir(uint32_t drive, const char* path);
uint32_t Ovx_ReadDir(uint8_t* entry, uint32_t parameter);   // entry: 256 bytes
int Ovx_CloseDir(void);
int Ovx_MakeDir(uint32_t drive, const char* path);
int Ovx_RemoveDir(uint32_t drive, const char* path);
uint32_t Ovx_TotalSpace(uint32_t drive);
uint32_t Ovx_FreeSpace(uint32_t drive);
int Ovx_Format(uint32_t drive);
uint32_t Ovx_StartUpdate(void);
uint32_t Ovx_DataSize(uint32_t size);
int Ovx_LowFormat(uint32_t drive);
uint32_t Ovx_ReadFatSector(uint32_t parameter, uint8_t* buffer, uint32_t parameter2, uint32_t parameter3);
uint32_t Ovx_ReadFat(uint8_t* buffer, uint32_t parameter);   // buffer: 256 bytes
int Ovx_WriteFat(uint32_t parameter, const uint8_t* data);   // data: 528 bytes
int Ovx_ResetTransferCount(void);
uint32_t Ovx_GetTransferCount(void);
int Ovx_GetDeviceName(char* buffer, uint32_t length);
int Ovx_GetManufacturerName(char* buffer, uint32_t length);
// 1 done; 2 the data size was not taken; 3 the folder does not open; 6 a list stayed empty.
int Ovx_ReadFatByName(const char* path, struct OvxFatEntry** first, struct OvxFatEntry** second);

}  // extern "C"
