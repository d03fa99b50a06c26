// Ovx_ReadFatByName: a folder's raw directory records as two lists. Each
// Ovx_ReadFat (parameter 3) gives the next raw 32-byte record; the
// Ovx_ReadFatSector (3, buffer, 1, 0) that follows gives that record's long
// name as text. The first list holds the short names ("NAME.EXT"), the
// second the long names, both with the record's 16-bit fields.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/OvxLibrary.h"

namespace {

constexpr uint32_t kTransferSize = 1024;
constexpr uint32_t kRawRecord = 3;
constexpr int kMaxRecords = 65536;   // a driver that never says "no more" cannot keep us here

uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

std::string ShortName(const uint8_t* record) {
  auto trimmed = [](const uint8_t* at, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(at), n);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  const std::string base = trimmed(record, 8), ext = trimmed(record + 8, 3);
  return ext.empty() ? base : base + "." + ext;
}

// An entry with the record's fields, appended at `tail`; false when memory ran out.
bool Append(OvxFatEntry**& tail, const std::string& name, const uint8_t* record) {
  auto* entry = static_cast<OvxFatEntry*>(std::calloc(1, sizeof(OvxFatEntry)));
  if (!entry) return false;
  std::memcpy(entry->name, name.data(), std::min(name.size(), sizeof entry->name - 1));
  entry->createTime = Get16(record + 14);
  entry->createDate = Get16(record + 16);
  entry->accessDate = Get16(record + 18);
  entry->clusterHigh = Get16(record + 20);
  entry->writeTime = Get16(record + 22);
  entry->writeDate = Get16(record + 24);
  entry->clusterLow = Get16(record + 26);
  *tail = entry;
  tail = &entry->next;
  return true;
}

void FreeList(OvxFatEntry* entry) {
  while (entry) {
    OvxFatEntry* next = entry->next;
    std::free(entry);
    entry = next;
  }
}

}  // namespace

extern "C" int Ovx_ReadFatByName(const char* path, OvxFatEntry** first, OvxFatEntry** second) {
  if (!path || !first || !second) return 0;
  *first = *second = nullptr;
  if (Ovx_DataSize(kTransferSize) != kTransferSize) return 2;
  if (!Ovx_OpenDir(0, path)) return 3;
  OvxFatEntry** firstTail = first;
  OvxFatEntry** secondTail = second;
  uint8_t record[256], longName[256];
  for (int n = 0; n < kMaxRecords && Ovx_ReadFat(record, kRawRecord); ++n) {
    if (!Append(firstTail, ShortName(record), record)) break;
    if (Ovx_ReadFatSector(kRawRecord, longName, 1, 0)) {
      longName[sizeof longName - 1] = 0;
      if (!Append(secondTail, reinterpret_cast<const char*>(longName), record)) break;
    }
  }
  Ovx_CloseDir();
  if (*first && *second) return 1;
  // The caller owns lists only on success.
  FreeList(*first);
  FreeList(*second);
  *first = *second = nullptr;
  return 6;
}
