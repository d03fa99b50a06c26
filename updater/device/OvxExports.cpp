// The exported functions: each builds one request record or one control call.
#include <algorithm>
#include <cstring>

#include "device/OvxConnection.h"
#include "device/OvxLibrary.h"

namespace {

// Gives the 32-bit number at response offset 4, or 0 when the exchange fails, so a failed command
// and a real zero look the same to callers.
uint32_t ValueOf(const OvxRequest& request) {
  OvxResponse response;
  return OvxExchange(request, response) ? response.Value() : 0;
}

// 1 only when OvxExchange passes: the control call worked, exactly 264 bytes came back and the
// status is non-zero. The rest of the response is dropped.
int FlagOf(const OvxRequest& request) {
  OvxResponse response;
  return OvxExchange(request, response) ? 1 : 0;
}

// The status of an answered command, with its data area copied out.
uint32_t StatusWithData(const OvxRequest& request, uint8_t* buffer) {
  OvxResponse response;
  if (!OvxExchange(request, response)) return 0;
  // Copies the whole 256-byte data area whatever the command filled, so the buffer must have at
  // least kOvxDataAreaSize bytes.
  std::memcpy(buffer, response.Data(), kOvxDataAreaSize);
  return response.Status();
}

// A request carrying a drive and a path; false when the path is missing or too long for the name area.
bool PathRequest(OvxRequest& request, uint32_t drive, const char* path) {
  // The drive is written before the path is checked; on failure the request is simply dropped
  // unsent.
  request.Put(kOvxReqParam1, drive);
  // The name area starts at offset 8 and holds 1024 bytes. A 1023-character path fits and a
  // 1024-character one is refused. Its NUL comes from the zero-filled record.
  return path && request.PutName(path);
}

// Returns 0 without reaching the driver when the path is null or too long.
int PathCommand(OvxCommand command, uint32_t drive, const char* path) {
  OvxRequest request(command);
  return PathRequest(request, drive, path) ? FlagOf(request) : 0;
}

int OpenCommand(OvxCommand command, uint32_t drive, const char* path, uint32_t mode) {
  OvxRequest request(command);
  if (!PathRequest(request, drive, path)) return 0;
  // The mode lands at offset 1032, which is 8 + 1024, right after the name area and in the
  // record's last four bytes.
  return FlagOf(request.Put(kOvxReqLastParam, mode));
}

int ControlInto(uint32_t code, void* buffer, uint32_t length) {
  auto primary = OvxPrimaryHandle();
  std::size_t returned = 0;
  // Sends no input. The result is 1 whenever the control call succeeds, whatever byte count came
  // back.
  return buffer && primary && primary->Control(code, nullptr, 0, buffer, length, returned) ? 1 : 0;
}

}  // namespace

extern "C" {

int Ovx_OpenDevice(void) { return OvxConnect(); }
void Ovx_CloseDevice(void) { OvxDisconnect(); }

// length is in and out. It goes in as the buffer's room and comes back as the length the driver
// reported, which can exceed what was copied.
int Ovx_GetDescriptor(uint32_t index, uint32_t subIndex, uint8_t* buffer, uint32_t* length) {
  if (!buffer || !length) return 0;
  OvxRequest request(kOvxGetDescriptor);
  request.Put(kOvxReqParam1, index).Put(kOvxReqParam2, subIndex);
  OvxResponse response;
  if (!OvxExchange(request, response)) return 0;
  // The driver's length may claim more than its data area holds: copy no further.
  uint32_t copy = std::min<uint32_t>(*length, response.DescriptorLength());
  // Example: room 512 and a reported 300 gives min(300, 256) = 256 bytes copied, and *length
  // becomes 300. The data area runs from offset 4 to 260, where the length field sits.
  copy = std::min<uint32_t>(copy, kOvxDataAreaSize);
  std::memcpy(buffer, response.Data(), copy);
  *length = response.DescriptorLength();
  return 1;
}

int Ovx_SetDescriptor(uint32_t index, uint32_t subIndex, const uint8_t* data, uint32_t length) {
  // Descriptor data starts at offset 12 and may take 256 bytes, ending at 268 where its length is
  // stored. Null data is accepted only with length 0.
  if (length > kOvxDescriptorAreaSize || (!data && length != 0)) return 0;
  OvxRequest request(kOvxSetDescriptor);
  request.Put(kOvxReqParam1, index).Put(kOvxReqParam2, subIndex).Put(kOvxReqDescriptorLength, length);
  if (length) request.PutData(kOvxReqParam3, data, length);
  return FlagOf(request);
}

uint32_t Ovx_NumDrives(void) { return ValueOf(OvxRequest(kOvxNumDrives)); }

int Ovx_Open(uint32_t drive, const char* path, uint32_t mode) { return OpenCommand(kOvxOpen, drive, path, mode); }
int Ovx_Create(uint32_t drive, const char* path, uint32_t mode) { return OpenCommand(kOvxCreate, drive, path, mode); }

// Read and Write bypass the command record and move data directly on the primary handle. They
// return the bytes moved, or 0 on failure or for a zero-length transfer.
uint32_t Ovx_Read(void* buffer, uint32_t length) {
  auto primary = OvxPrimaryHandle();
  std::size_t done = 0;
  return buffer && primary && primary->Read(buffer, length, done) ? static_cast<uint32_t>(done) : 0;
}

uint32_t Ovx_Write(const void* buffer, uint32_t length) {
  auto primary = OvxPrimaryHandle();
  std::size_t done = 0;
  return buffer && primary && primary->Write(buffer, length, done) ? static_cast<uint32_t>(done) : 0;
}

// These file commands carry no file handle, only the command and at most one parameter.
int Ovx_Seek(uint32_t position) { return FlagOf(OvxRequest(kOvxSeek).Put(kOvxReqParam1, position)); }
uint32_t Ovx_Tell(void) { return ValueOf(OvxRequest(kOvxTell)); }
uint32_t Ovx_Length(void) { return ValueOf(OvxRequest(kOvxLength)); }
uint32_t Ovx_GetDate(void) { return ValueOf(OvxRequest(kOvxGetDate)); }
int Ovx_Close(void) { return FlagOf(OvxRequest(kOvxClose)); }
int Ovx_Delete(uint32_t drive, const char* path) { return PathCommand(kOvxDelete, drive, path); }
int Ovx_OpenDir(uint32_t drive, const char* path) { return PathCommand(kOvxOpenDir, drive, path); }

// On success, returns the non-zero response status and fills entry with 256 bytes.
uint32_t Ovx_ReadDir(uint8_t* entry, uint32_t parameter) {
  return entry ? StatusWithData(OvxRequest(kOvxReadDir).Put(kOvxReqParam1, parameter), entry) : 0;
}

int Ovx_CloseDir(void) { return FlagOf(OvxRequest(kOvxCloseDir)); }
int Ovx_MakeDir(uint32_t drive, const char* path) { return PathCommand(kOvxMakeDir, drive, path); }
int Ovx_RemoveDir(uint32_t drive, const char* path) { return PathCommand(kOvxRemoveDir, drive, path); }
uint32_t Ovx_TotalSpace(uint32_t drive) { return ValueOf(OvxRequest(kOvxTotalSpace).Put(kOvxReqParam1, drive)); }
uint32_t Ovx_FreeSpace(uint32_t drive) { return ValueOf(OvxRequest(kOvxFreeSpace).Put(kOvxReqParam1, drive)); }
int Ovx_Format(uint32_t drive) { return FlagOf(OvxRequest(kOvxFormat).Put(kOvxReqParam1, drive)); }

// Returns the status word itself, not the value field that ValueOf reads.
uint32_t Ovx_StartUpdate(void) {
  OvxResponse response;
  return OvxExchange(OvxRequest(kOvxStartUpdate), response) ? response.Status() : 0;
}

// Returns the driver's value. Ovx_ReadFatByName counts success only when it equals the 1024
// requested.
uint32_t Ovx_DataSize(uint32_t size) { return ValueOf(OvxRequest(kOvxDataSize).Put(kOvxReqParam1, size)); }
int Ovx_LowFormat(uint32_t drive) { return FlagOf(OvxRequest(kOvxLowFormat).Put(kOvxReqParam1, drive)); }

uint32_t Ovx_ReadFatSector(uint32_t parameter, uint8_t* buffer, uint32_t parameter2, uint32_t parameter3) {
  if (!buffer) return 0;
  OvxRequest request(kOvxReadFatSector);
  // The three parameters go at offsets 4, 8 and 12.
  request.Put(kOvxReqParam1, parameter).Put(kOvxReqParam2, parameter2).Put(kOvxReqParam3, parameter3);
  return StatusWithData(request, buffer);
}

uint32_t Ovx_ReadFat(uint8_t* buffer, uint32_t parameter) {
  return buffer ? StatusWithData(OvxRequest(kOvxReadFat).Put(kOvxReqParam1, parameter), buffer) : 0;
}

int Ovx_WriteFat(uint32_t parameter, const uint8_t* data) {
  if (!data) return 0;
  OvxRequest request(kOvxWriteFat);
  // 528 bytes are copied from offset 8, ending at 536, inside the 1036-byte record.
  request.Put(kOvxReqParam1, parameter).PutData(kOvxReqParam2, data, kOvxFatDataSize);
  return FlagOf(request);
}

int Ovx_ResetTransferCount(void) {
  auto primary = OvxPrimaryHandle();
  std::size_t returned = 0;
  return primary && primary->Control(kOvxResetTransferCountCode, nullptr, 0, nullptr, 0, returned) ? 1 : 0;
}

// Reads through the secondary handle, which OpenPair opens on the same path as the primary.
uint32_t Ovx_GetTransferCount(void) {
  auto secondary = OvxSecondaryHandle();
  uint8_t count[4] = {};
  std::size_t returned = 0;
  // Anything but exactly 4 returned bytes counts as failure and gives 0.
  if (!secondary || !secondary->Control(kOvxTransferCountCode, nullptr, 0, count, sizeof count, returned) ||
      returned != sizeof count)
    return 0;
  // The 4 bytes are decoded little-endian.
  return OvxGet32(count);
}

int Ovx_GetDeviceName(char* buffer, uint32_t length) { return ControlInto(kOvxDeviceNameCode, buffer, length); }
int Ovx_GetManufacturerName(char* buffer, uint32_t length) {
  return ControlInto(kOvxManufacturerNameCode, buffer, length);
}

}  // extern "C"
