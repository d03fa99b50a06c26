#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/MediaDevices.h"
#include "platform/SimDeviceBoard.h"

// One simulated MTP player of the world.
struct SimMtpPlayer {
  std::string id;
  std::optional<std::string> name;            // absent: each read of it fails
  std::optional<std::string> canonicalName;
  std::optional<std::string> modelName;
  std::optional<std::string> firmwareVersion;
  std::string storageFolder;                  // host folder, the storage root; empty: no storage
  std::optional<std::uint64_t> totalBytes;    // absent: from the host file system
  std::optional<std::uint64_t> freeBytes;
};

// A player as its storages see it: present or not, and the faults it is told to show.
struct SimMtpPlace {
  std::shared_ptr<const SimMtpPlayer> player;
  std::shared_ptr<CSimDeviceBoard> board;
  std::shared_ptr<std::mutex> journalLock;   // shared by every storage of the player

  bool Live() const { return board->IsPlugged(player->id); }
  bool Fails(const char* fault) const { return !Live() || board->HasFault(player->id, fault); }
};

// The root storage of a player; null when it has no storage folder.
std::shared_ptr<IMediaStorage> OpenSimMtpRoot(const SimMtpPlace& place);
