// Simulated ASPI manager and virtual DOS driver. World section "aspi":
//   "adapters"  a list of host adapters, each {"targets": [...]}; a target:
//     "target"      its SCSI id (logical unit 0 is its only unit)
//     "deviceType"  the peripheral type (0: direct-access device)
//     "driveFlags"  1: under INT 13h and DOS control
//     "int13Unit"   SRB_Int13HDriveInfo, 0..127
//     "inquiry" / "inquiryHex"   its INQUIRY data, as for "volumes"
//     "pendingMs"   how long an event-notified execute request stays pending
//                   (default 0: it completes within the send)
//   "driveMap"  {"E": 128, ...}: the INT 13h unit the DOS driver reports for a
//               drive letter; without it the DOS driver does not exist.
// Without an "aspi" section the manager's module is absent.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/Aspi.h"
#include "platform/LittleEndian.h"
#include "platform/Volumes.h"
#include "platform/World.h"
#include "sim/SimInquiry.h"

namespace {

using nlohmann::json;

struct SimAspiTarget {
  std::uint8_t target = 0;
  std::uint8_t deviceType = 0;
  std::uint8_t driveFlags = 0;
  std::uint8_t int13Unit = 0;
  SimInquiry inquiry{};
  std::chrono::milliseconds pending{0};
};

// Reads an unsigned field that defaults to 0 when the key is missing, and throws invalid_argument
// above `max`. For example, "int13Unit": 128 with max 127 throws "int13Unit 128 is out of range",
// which CreateSimAspi turns into a WorldError.
std::uint8_t Byte(const json& j, const char* key, unsigned max = 255) {
  const unsigned value = j.value(key, 0u);
  if (value > max) throw std::invalid_argument(std::string(key) + " " + std::to_string(value) + " is out of range");
  return static_cast<std::uint8_t>(value);
}

// Each listed adapter becomes one entry, even one with no targets, so an adapter's position in the
// list is the SRB_HaId that reaches it. When target ids repeat, Target finds only the first.
std::vector<std::vector<SimAspiTarget>> ReadAdapters(const json& aspi) {
  std::vector<std::vector<SimAspiTarget>> adapters;
  for (const json& adapter : aspi.value("adapters", json::array())) {
    auto& targets = adapters.emplace_back();
    for (const json& t : adapter.value("targets", json::array())) {
      SimAspiTarget target;
      target.target = Byte(t, "target");
      target.deviceType = Byte(t, "deviceType", 31);
      target.driveFlags = Byte(t, "driveFlags");
      target.int13Unit = Byte(t, "int13Unit", 127);
      target.inquiry = ReadSimInquiry(t, true);
      target.pending = std::chrono::milliseconds(t.value("pendingMs", 0u));
      targets.push_back(target);
    }
  }
  return adapters;
}

// The status byte sits at offset srb::kStatus of the request block; the block is used as raw
// bytes.
std::uint8_t* StatusOf(void* srb) { return static_cast<std::uint8_t*>(srb) + srb::kStatus; }

// A release store through atomic_ref. Complete copies the answer before calling this, so a sender
// polling the status byte from another thread sees the data once it sees the final status.
void SetStatus(void* srb, std::uint8_t status) {
  std::atomic_ref<std::uint8_t>(*StatusOf(srb)).store(status, std::memory_order_release);
}

// An execute request as it was sent: what its completion needs.
struct ExecuteJob {
  // SRB_BufPointer as sent, which is resolved through the handle table only at completion time.
  std::uint8_t* srb = nullptr;
  std::uint32_t buffer = 0;
  // The SRB_PostProc handle, or 0 when SRB_EVENT_NOTIFY was not set.
  std::uint32_t event = 0;
  std::vector<std::uint8_t> answer;
  std::uint8_t status = srb::SS_COMP;
};

// Answers each SRB from the targets read from the world. An event-notified execute request to a
// target with a pending time is finished later on its own thread.
class CSimAspi : public IAspiManager {
 public:
  CSimAspi(bool present, std::vector<std::vector<SimAspiTarget>> adapters)
      : present_(present), adapters_(std::move(adapters)) {}
  ~CSimAspi() override { Unload(); }

  // Succeeds only when the world has an "aspi" section. Until then, and after Unload, every send
  // returns SS_NO_ASPI.
  bool Load() override {
    loaded_ = present_;
    return loaded_;
  }

  // Takes the threads out under the lock and destroys them outside it. Each jthread is then asked
  // to stop and joined without blocking an Execute that needs completionsMutex_. A stopped
  // completion writes nothing.
  void Unload() override {
    loaded_ = false;
    std::vector<std::jthread> completions;
    {
      std::lock_guard lock(completionsMutex_);
      completions.swap(completions_);
    }
    completions.clear();   // asks each pending completion to stop, and joins it
  }

  std::uint32_t GetASPI32SupportInfo() override {
    // The status goes in bits 8..15 and the adapter count in the low byte, capped at 255. For
    // example, two adapters give SS_COMP << 8 | 2.
    if (!loaded_) return std::uint32_t{srb::SS_NO_ASPI} << 8;
    return std::uint32_t{srb::SS_COMP} << 8 | static_cast<std::uint32_t>(std::min<std::size_t>(adapters_.size(), 255));
  }

  std::uint32_t SendASPI32Command(void* request) override {
    auto* block = static_cast<std::uint8_t*>(request);
    const std::uint8_t status = loaded_ ? Dispatch(block) : srb::SS_NO_ASPI;
    // A pending request already had its status written by Execute before its thread started, and
    // that thread may already have written the final status. Writing SS_PENDING here could
    // overwrite it.
    if (status != srb::SS_PENDING) SetStatus(block, status);
    return status;
  }

  CHandleTable& Handles() override { return handles_; }

 private:
  // The adapter is checked before the command, so even SC_HA_INQUIRY with an out-of-range SRB_HaId
  // gets SS_INVALID_HA. SC_HA_INQUIRY itself fills in no fields.
  std::uint8_t Dispatch(std::uint8_t* block) {
    const std::uint8_t adapter = block[srb::kHaId];
    if (adapter >= adapters_.size()) return srb::SS_INVALID_HA;
    switch (block[srb::kCmd]) {
      case srb::SC_HA_INQUIRY: return srb::SS_COMP;
      case srb::SC_GET_DEV_TYPE: return DeviceType(block);
      case srb::SC_GET_DISK_INFO: return DiskInfo(block);
      case srb::SC_EXEC_SCSI_CMD: return Execute(block);
      default: return srb::SS_INVALID_CMD;
    }
  }

  // Only logical unit 0 exists. Dispatch has already checked that SRB_HaId indexes adapters_.
  const SimAspiTarget* Target(const std::uint8_t* block) const {
    if (block[srb::kLun] != 0) return nullptr;
    for (const SimAspiTarget& target : adapters_[block[srb::kHaId]])
      if (target.target == block[srb::kTarget]) return &target;
    return nullptr;
  }

  std::uint8_t DeviceType(std::uint8_t* block) const {
    const SimAspiTarget* target = Target(block);
    if (target == nullptr) return srb::SS_NO_DEVICE;
    block[srb::kDeviceType] = target->deviceType;
    return srb::SS_COMP;
  }

  std::uint8_t DiskInfo(std::uint8_t* block) const {
    const SimAspiTarget* target = Target(block);
    if (target == nullptr) return srb::SS_NO_DEVICE;
    block[srb::kDriveFlags] = target->driveFlags;
    block[srb::kInt13HDriveInfo] = target->int13Unit;
    return srb::SS_COMP;
  }

  std::uint8_t Execute(std::uint8_t* block) {
    const SimAspiTarget* target = Target(block);
    if (target == nullptr) return srb::SS_NO_DEVICE;
    const std::uint8_t cdbLength = block[srb::kCdbLen];
    const std::uint32_t room = GetLe32(block + srb::kBufLen);
    const std::uint8_t flags = block[srb::kFlags];
    // A CDB must be 1..srb::kMaxCdbLength bytes long, and this check runs before any buffer
    // lookup.
    if (cdbLength == 0 || cdbLength > srb::kMaxCdbLength) return srb::SS_INVALID_SRB;
    ExecuteJob job{block, GetLe32(block + srb::kBufPointer), 0, {}, srb::SS_COMP};
    // The buffer is checked only when a direction flag is set and SRB_BufLen is nonzero. A request
    // without data needs no registered buffer.
    if ((flags & (srb::SRB_DIR_IN | srb::SRB_DIR_OUT)) != 0 && room != 0 &&
        handles_.Lock().Buffer(job.buffer, room) == nullptr)
      return srb::SS_INVALID_SRB;   // SRB_BufPointer names no buffer of SRB_BufLen bytes
    // Only a data-in request can carry an answer. Its length comes from the CDB and the room the
    // sender gave.
    const std::size_t length =
        (flags & srb::SRB_DIR_IN) != 0 ? SimInquiryAnswerLength(block + srb::kCdb, cdbLength, room) : 0;
    job.answer.assign(target->inquiry.begin(), target->inquiry.begin() + static_cast<long>(length));
    // A length of 0 fails the request, whatever the reason.
    if (length == 0) job.status = srb::SS_ERR;   // the device rejects anything but INQUIRY
    if ((flags & srb::SRB_EVENT_NOTIFY) != 0) job.event = GetLe32(block + srb::kPostProc);
    // Without an event, or with a pendingMs of 0, the request completes inside the send and
    // Complete's status is returned.
    if (job.event == 0 || target->pending.count() == 0) return Complete(job, false);
    SetStatus(block, srb::SS_PENDING);   // before the completion can run
    std::lock_guard lock(completionsMutex_);
    // The job is captured by value, so the thread keeps nothing of the sender's block except the
    // pointer that Complete checks through the event.
    completions_.emplace_back([this, job, delay = target->pending](std::stop_token stop) {
      std::mutex mutex;
      std::unique_lock lock(mutex);
      // The predicate is never true, so the wait ends only when the delay passes or Unload asks
      // the thread to stop.
      std::condition_variable_any().wait_for(lock, stop, delay, [] { return false; });
      if (!stop.stop_requested()) Complete(job, true);
    });
    return srb::SS_PENDING;
  }

  // A late completion writes only while the sender still waits on its event:
  // a sender that gave up has released the event, and its block with it.
  std::uint8_t Complete(const ExecuteJob& job, bool late) {
    // The handle table stays locked for the whole completion, so the event and the buffer cannot
    // be released between lookup and write.
    auto view = handles_.Lock();
    CAspiEvent* event = job.event != 0 ? view.Event(job.event) : nullptr;
    // The returned SS_PENDING is ignored by the completion thread; here it means only that nothing
    // was written.
    if (late && event == nullptr) return srb::SS_PENDING;
    std::uint8_t status = job.status;
    if (!job.answer.empty()) {
      // The buffer is looked up again at completion. If it is gone or smaller than the answer, the
      // status becomes SS_ERR and no data is copied.
      std::uint8_t* data = view.Buffer(job.buffer, job.answer.size());
      data != nullptr ? (void)std::memcpy(data, job.answer.data(), job.answer.size()) : (void)(status = srb::SS_ERR);
    }
    SetStatus(job.srb, status);
    // The event is set last, after the status, so a woken sender reads the final status.
    if (event != nullptr) event->Set();
    return status;
  }

  const bool present_;
  // Indexed by SRB_HaId, with the targets in world order.
  const std::vector<std::vector<SimAspiTarget>> adapters_;
  std::atomic<bool> loaded_{false};
  // Resolves SRB_BufPointer and SRB_PostProc values to buffers and events. Callers register them
  // through Handles().
  CHandleTable handles_;
  // Guards completions_ only; a completion thread never takes it.
  std::mutex completionsMutex_;
  std::vector<std::jthread> completions_;
};

// ---- The virtual DOS driver: the drive map query.

struct SimDriveMap {
  // DriveMapInfo looks entries up as 'A' + drive - 1.
  std::map<char, std::uint8_t> units;   // letter -> INT 13h unit
  // The same table is returned by CSimDosIoctl::Handles, so buffers registered there are what
  // every driver handle resolves EDX against.
  CHandleTable handles;
};

// DOS error codes, which are returned in EAX with the carry flag set.
constexpr std::uint32_t kDosInvalidFunction = 0x01;
constexpr std::uint32_t kDosInvalidMemoryBlock = 0x09;
constexpr std::uint32_t kDosInvalidDrive = 0x0F;
constexpr std::uint32_t kDosBadRequestLength = 0x18;

class CSimDosDriverHandle : public IDosDriverHandle {
 public:
  explicit CSimDosDriverHandle(std::shared_ptr<SimDriveMap> map) : map_(std::move(map)) {}

  // Returns false only for a foreign control code, a null block or a block shorter than
  // dosio::kRegistersSize. Otherwise the DOS outcome is in the registers.
  bool Control(std::uint32_t code, void* registers, std::size_t size) override {
    if (code != dosio::VWIN32_DIOC_DOS_IOCTL || registers == nullptr || size < dosio::kRegistersSize) return false;
    auto* r = static_cast<std::uint8_t*>(registers);
    const std::uint32_t error = DriveMapInfo(r);
    const std::uint32_t flags = GetLe32(r + dosio::kFlags);
    // Only the carry bit is changed; all other flags pass through.
    PutLe32(r + dosio::kFlags, error != 0 ? flags | dosio::kCarry : flags & ~dosio::kCarry);
    // EAX keeps its input value on success.
    if (error != 0) PutLe32(r + dosio::kEax, error);
    return true;   // the driver ran the call; the carry flag tells the DOS outcome
  }

 private:
  // 0, or the DOS error code.
  std::uint32_t DriveMapInfo(const std::uint8_t* r) {
    // Only the generic block IOCTL with the get-drive-map-info minor code in ECX is served.
    if (GetLe32(r + dosio::kEax) != dosio::kGenericBlockIoctl || GetLe32(r + dosio::kEcx) != dosio::kGetDriveMapInfo)
      return kDosInvalidFunction;
    const std::uint32_t drive = GetLe32(r + dosio::kEbx);
    // EBX counts drives from 1 (A) to 26 (Z), so 0 is rejected like any other drive outside that
    // range.
    if (drive < 1 || drive > 26) return kDosInvalidDrive;
    // For example, EBX 5 looks up 'E', which "driveMap" {"E": 128} maps to unit 128.
    auto unit = map_->units.find(static_cast<char>('A' + drive - 1));
    if (unit == map_->units.end()) return kDosInvalidDrive;
    auto view = map_->handles.Lock();
    std::uint8_t* record = view.Buffer(GetLe32(r + dosio::kEdx), dosio::kDriveMapSize);
    if (record == nullptr) return kDosInvalidMemoryBlock;
    // The caller's allocation length byte must cover the whole record before any field is written.
    if (record[dosio::kAllocationLength] < dosio::kDriveMapSize) return kDosBadRequestLength;
    record[dosio::kInfoLength] = dosio::kDriveMapSize;
    record[dosio::kDriveMapFlags] = 0;
    record[dosio::kInt13Unit] = unit->second;
    // Only the drive's own bit is set: drive 5 (E) gives 1 << 4 = 0x10.
    PutLe32(record + dosio::kAssociatedDriveMap, std::uint32_t{1} << (drive - 1));
    std::memset(record + dosio::kPartitionStartRba, 0, 8);
    return 0;
  }

  std::shared_ptr<SimDriveMap> map_;
};

// Open yields nothing until SetPresent(true). Each handle it opens shares the one drive map and
// handle table.
class CSimDosIoctl : public IDosIoctl {
 public:
  explicit CSimDosIoctl(std::shared_ptr<SimDriveMap> map) : map_(std::move(map)) {}
  std::unique_ptr<IDosDriverHandle> Open() override {
    return present_ ? std::make_unique<CSimDosDriverHandle>(map_) : nullptr;
  }
  CHandleTable& Handles() override { return map_->handles; }
  void SetPresent(bool present) { present_ = present; }

 private:
  std::shared_ptr<SimDriveMap> map_;
  bool present_ = false;
};

// Each key must be a single character that DriveLetter accepts. get<unsigned> throws on a
// non-number, and a value above 255 throws; both errors become WorldError in CreateSimDosIoctl.
std::map<char, std::uint8_t> ReadDriveMap(const json& map) {
  std::map<char, std::uint8_t> units;
  for (const auto& [letter, unit] : map.items()) {
    const char drive = letter.size() == 1 ? DriveLetter(letter[0]) : 0;
    if (drive == 0) throw std::invalid_argument("driveMap: \"" + letter + "\" is no drive letter");
    const unsigned value = unit.get<unsigned>();
    if (value > 255) throw std::invalid_argument("driveMap: the unit of " + letter + " is out of range");
    units[drive] = static_cast<std::uint8_t>(value);
  }
  return units;
}

const json* AspiSection(const SimWorld& world) {
  auto it = world.raw.find("aspi");
  // A null "aspi" counts as absent.
  return it == world.raw.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

// Without a section the manager has no adapters and its Load fails. A bad section fails world
// loading with an "aspi: " message.
std::unique_ptr<IAspiManager> CreateSimAspi(const SimWorld& world) {
  const json* aspi = AspiSection(world);
  try {
    auto adapters = aspi != nullptr ? ReadAdapters(*aspi) : std::vector<std::vector<SimAspiTarget>>{};
    return std::make_unique<CSimAspi>(aspi != nullptr, std::move(adapters));
  } catch (const std::exception& e) {
    throw WorldError(world.file, 0, std::string("aspi: ") + e.what());
  }
}

// The DOS IOCTL interface always exists, but its driver opens only when "driveMap" is present and
// reads cleanly.
std::unique_ptr<IDosIoctl> CreateSimDosIoctl(const SimWorld& world) {
  const json* aspi = AspiSection(world);
  auto map = std::make_shared<SimDriveMap>();
  auto dos = std::make_unique<CSimDosIoctl>(map);
  if (aspi != nullptr && aspi->contains("driveMap")) {
    try {
      map->units = ReadDriveMap(aspi->at("driveMap"));
    } catch (const std::exception& e) {
      throw WorldError(world.file, 0, std::string("aspi: ") + e.what());
    }
    dos->SetPresent(true);
  }
  return dos;
}
