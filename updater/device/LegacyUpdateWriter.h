#pragma once
// The update job of a legacy player: unpack the firmware container, write the
// image to the player and tell it to start the update. Its only outputs are
// the fields of the job record, which the installation page polls.
#include <atomic>
#include <cstdint>
#include <string>

enum LegacyJobPhase : std::int32_t {
  kLegacyPhaseIdle = 0,
  kLegacyPhaseWriting = 1,
  kLegacyPhaseUpdateStarted = 2,
  kLegacyPhaseFailed = 3,
};
inline constexpr std::int32_t kLegacyStatusShortWrite = 11;
inline constexpr std::int32_t kLegacyStatusUpdateSent = 30;   // + the start-update answer
inline constexpr std::size_t kLegacyMaxImagePath = 1023;
inline constexpr std::size_t kLegacyWriteChunk = 16384;

// Written by the writer, read (and `phase` reset) by the page's timer: each
// field is one 32-bit atomic, `finished` is set last.
struct LegacyUpdateJob {
  std::string imagePath;   // fixed before the writer starts
  std::atomic<std::int32_t> statusCode{0};
  std::atomic<std::int32_t> progress{0};   // percent of the image written
  std::atomic<std::int32_t> finished{0};
  std::atomic<std::int32_t> phase{kLegacyPhaseIdle};
};

// What the writer needs of the player.
class ILegacyWriterPort {
 public:
  virtual ~ILegacyWriterPort() = default;
  virtual void AskName() = 0;                                        // descriptor 0; the answer is not used
  virtual std::uint32_t Write(const std::uint8_t* data, std::uint32_t size) = 0;   // bytes written, 0 on failure
  virtual void CloseFileAndFolder() = 0;                             // after a short write
  virtual std::uint32_t StartUpdate() = 0;                           // the answer's status, 0 when unanswered
};

// The port on the library's connection.
class COvxWriterPort : public ILegacyWriterPort {
 public:
  void AskName() override;
  std::uint32_t Write(const std::uint8_t* data, std::uint32_t size) override;
  void CloseFileAndFolder() override;
  std::uint32_t StartUpdate() override;
};

// Runs one job to its end. Jobs of the process run one after another, so a
// second job never interleaves its writes with a running one.
void RunLegacyUpdateJob(LegacyUpdateJob& job, ILegacyWriterPort& port);
