// Simulated volumes. World section "volumes", a list of:
//   "id"          the device's name on the board (default "volume-" + letter)
//   "letter"      "B".."Y" (either case; no two entries share one)
//   "folder"      the host folder that holds its files, relative to the world file
//   "removable"   default true (DRIVE_REMOVABLE), false: DRIVE_FIXED
//   "inquiry"     {"vendor", "product", "revision", "vendorArea"}, padded with
//                 spaces to 8, 16, 4 and 20; or "inquiryHex": the 56 raw bytes;
//                 neither: the device answers zeros
//   "totalBytes", "freeBytes"   absent: from statvfs of the folder
//   "plugged"     default true; present only while plugged (the device board)
//   "noAccess"    true: plugged, but the user may not open it, so it is not listed
//   "faults"      "open-fails" (the volume cannot be opened),
//                 "ioctl-fails" (the pass-through control fails),
//                 "nearly-full" (64 KiB free while it is on: room for a
//                 catalogue, not for a package)
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/SimDeviceBoard.h"
#include "platform/Volumes.h"
#include "platform/World.h"
#include "sim/SimInquiry.h"

namespace {

// The system's error codes the simulated volumes fail with.
constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int ERROR_ACCESS_DENIED = 5;
constexpr int ERROR_GEN_FAILURE = 31;
constexpr int ERROR_INVALID_PARAMETER = 87;
constexpr int ERROR_DEVICE_NOT_CONNECTED = 1167;

constexpr std::uint64_t kNearlyFullBytes = 64 * 1024;

constexpr std::uint8_t kCheckCondition = 0x02;

struct SimVolume {
  std::string id;
  char letter = 0;
  std::string folder;
  bool removable = true;
  SimInquiry inquiry{};
  std::optional<std::uint64_t> totalBytes;
  std::optional<std::uint64_t> freeBytes;
};

// Fixed-format sense data: illegal request, invalid field in the command.
void WriteIllegalRequestSense(std::uint8_t* sense, std::size_t room) {
  std::uint8_t bytes[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24};
  std::memcpy(sense, bytes, std::min(room, sizeof bytes));
}

class CSimVolumeHandle : public IVolumeHandle {
 public:
  CSimVolumeHandle(std::shared_ptr<CSimDeviceBoard> board, const SimVolume& volume)
      : board_(std::move(board)), id_(volume.id), inquiry_(volume.inquiry) {}

  bool ScsiPassThrough(std::uint8_t* block, std::size_t size, int& lastError) override {
    if (!board_->IsPlugged(id_)) return Fail(lastError, ERROR_DEVICE_NOT_CONNECTED);
    if (board_->HasFault(id_, "ioctl-fails")) return Fail(lastError, ERROR_GEN_FAILURE);
    PassThroughRequest request;
    if (!ReadPassThroughRequest(block, size, request)) return Fail(lastError, ERROR_INVALID_PARAMETER);
    Answer(request, block);
    return true;
  }

 private:
  static bool Fail(int& lastError, int code) {
    lastError = code;
    return false;
  }

  // Like a real device: the INQUIRY data, or zeros and a check condition for anything else.
  void Answer(const PassThroughRequest& request, std::uint8_t* block) {
    const std::size_t room = request.dataIn == spt::kDataFromDevice ? request.dataTransferLength : 0;
    std::uint8_t* data = room != 0 ? block + request.dataBufferOffset : nullptr;
    if (data != nullptr) std::memset(data, 0, room);
    const std::size_t length = SimInquiryAnswerLength(request.cdb.data(), request.cdbLength, room);
    if (length == 0) {
      if (request.senseInfoLength != 0)
        WriteIllegalRequestSense(block + request.senseInfoOffset, request.senseInfoLength);
      WritePassThroughOutcome(block, kCheckCondition, std::min<std::uint8_t>(request.senseInfoLength, 18), 0);
      return;
    }
    std::memcpy(data, inquiry_.data(), length);
    WritePassThroughOutcome(block, 0, 0, static_cast<std::uint32_t>(length));
  }

  std::shared_ptr<CSimDeviceBoard> board_;
  std::string id_;
  SimInquiry inquiry_;
};

class CSimVolumes : public IVolumes {
 public:
  CSimVolumes(std::vector<SimVolume> volumes, std::shared_ptr<CSimDeviceBoard> board)
      : volumes_(std::move(volumes)), board_(std::move(board)) {}

  std::vector<VolumeInfo> List() override {
    std::vector<VolumeInfo> list;
    for (const SimVolume& volume : volumes_)
      if (board_->IsPlugged(volume.id))
        list.push_back({volume.letter, volume.removable ? DRIVE_REMOVABLE : DRIVE_FIXED, DriveRoot(volume.letter),
                        volume.folder});
    std::sort(list.begin(), list.end(), [](const VolumeInfo& a, const VolumeInfo& b) { return a.letter < b.letter; });
    return list;
  }

  std::optional<DiskSpace> GetDiskSpace(char letter) override {
    const SimVolume* volume = Present(letter);
    if (volume == nullptr) return std::nullopt;
    std::optional<DiskSpace> space;
    if (volume->totalBytes && volume->freeBytes) {
      space = DiskSpace{*volume->totalBytes, *volume->freeBytes};
    } else if ((space = DiskSpaceOfFolder(volume->folder))) {
      space = DiskSpace{volume->totalBytes.value_or(space->totalBytes), volume->freeBytes.value_or(space->freeBytes)};
    }
    if (space && board_->HasFault(volume->id, "nearly-full")) space->freeBytes = std::min<std::uint64_t>(space->freeBytes, kNearlyFullBytes);
    return space;
  }

  std::unique_ptr<IVolumeHandle> OpenVolume(char letter, int& lastError) override {
    const SimVolume* volume = Present(letter);
    if (volume == nullptr) {
      lastError = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    if (board_->HasFault(volume->id, "open-fails")) {
      lastError = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    return std::make_unique<CSimVolumeHandle>(board_, *volume);
  }

 private:
  const SimVolume* Present(char letter) const {
    letter = DriveLetter(letter);
    for (const SimVolume& volume : volumes_)
      if (volume.letter == letter && board_->IsPlugged(volume.id)) return &volume;
    return nullptr;
  }

  std::vector<SimVolume> volumes_;
  std::shared_ptr<CSimDeviceBoard> board_;
};

std::optional<std::uint64_t> OptionalBytes(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end()) return std::nullopt;
  return it->get<std::uint64_t>();
}

SimVolume ReadVolume(const SimWorld& world, const nlohmann::json& entry) {
  SimVolume volume;
  const std::string letter = entry.at("letter").get<std::string>();
  volume.letter = letter.size() == 1 ? DriveLetter(letter[0]) : 0;
  if (volume.letter < kFirstDriveLetter || volume.letter > kLastDriveLetter)
    throw std::invalid_argument("letter \"" + letter + "\" is not one of B..Y");
  volume.id = SimDeviceId(entry);
  volume.folder = world.Resolve(entry.at("folder").get<std::string>());
  volume.removable = entry.value("removable", true);
  volume.inquiry = ReadSimInquiry(entry, volume.removable);
  volume.totalBytes = OptionalBytes(entry, "totalBytes");
  volume.freeBytes = OptionalBytes(entry, "freeBytes");
  return volume;
}

std::vector<SimVolume> ReadVolumes(const SimWorld& world, CSimDeviceBoard& board) {
  std::vector<SimVolume> volumes;
  std::set<char> letters;
  const auto section = world.raw.value("volumes", nlohmann::json::array());
  for (std::size_t i = 0; i < section.size(); ++i) {
    const nlohmann::json& entry = section[i];
    try {
      SimVolume volume = ReadVolume(world, entry);
      if (!letters.insert(volume.letter).second)
        throw std::invalid_argument(std::string("letter ") + volume.letter + " is given twice");
      if (!board.Known(volume.id))
        board.Add(volume.id, entry);
      volumes.push_back(std::move(volume));
    } catch (const std::exception& e) {
      throw WorldError(world.file, 0, "volumes[" + std::to_string(i) + "]: " + e.what());
    }
  }
  return volumes;
}

}  // namespace

std::unique_ptr<IVolumes> CreateSimVolumes(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board) {
  if (!board) board = std::make_shared<CSimDeviceBoard>(world);
  return std::make_unique<CSimVolumes>(ReadVolumes(world, *board), board);
}
