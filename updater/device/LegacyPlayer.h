#pragma once
// The updater's face of the legacy device library: name, version and variant
// for recognition, and the update job for installation.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "device/LegacyUpdateWriter.h"
#include "shell/WorkerThread.h"

// Writes "start opendevice\n" to the trace file, then opens the device (Ovx_OpenDevice).
int OpenLegacyDevice();

class CLegacyPlayer {
 public:
  // The bulk-pipe player's variant byte, asked when descriptor 8 gives none.
  using VariantQuery = std::function<int()>;

  explicit CLegacyPlayer(VariantQuery bulkVariant = {});
  // Waits for the writers it started: a job always runs to its end.
  ~CLegacyPlayer();
  CLegacyPlayer(const CLegacyPlayer&) = delete;
  CLegacyPlayer& operator=(const CLegacyPlayer&) = delete;

  // Descriptor 0 (the name); `length` is set to 256 first, then to the descriptor's length.
  int GetNameDescriptor(std::uint8_t* buffer, std::uint32_t& length);
  // "major.minor" from descriptor 3 ("%d.%d%d"); 0 when it does not answer with 4 bytes.
  int GetVersionText(std::string& text);
  // The low nibble of descriptor 8, else the bulk-pipe player's variant.
  int GetVariantCode();

  // Replaces the current job with a new one for the container and starts its
  // writer; an empty path is ignored.
  void BeginUpdateJob(const std::string& containerPath);
  std::shared_ptr<LegacyUpdateJob> CurrentJob() const;
  void EndJob();

 private:
  bool ReadTracedDescriptor(std::uint32_t index, std::uint8_t (&area)[256]);

  VariantQuery bulkVariant_;
  mutable std::mutex mutex_;
  std::shared_ptr<LegacyUpdateJob> job_;
  std::shared_future<void> lastWriter_;   // ends when the last job begun has ended
  CWorkerGroup writers_;                  // a job always runs to its end: never asked to stop, only joined
};
