#include "device/LegacyUpdateWriter.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "device/LegacyContainer.h"
#include "device/OvxLibrary.h"

namespace {

// The image bytes to send: the decoded payload, at most L of them. Decoding
// gives 500 bytes per 512 read, so this is never more than the decoder made.
std::optional<std::vector<std::uint8_t>> LoadImage(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const auto length = ReadContainerHeader(file);
  std::vector<std::uint8_t> image;
  try {
    if (!length || *length == 0 || !DecodePayload(file, *length, image)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;   // an image larger than memory fails the job, not the program
  }
  image.resize(std::min<std::size_t>(image.size(), *length));
  return image;
}

// Writes in chunks; false after a failed or short write (the job then records why).
bool WriteImage(LegacyUpdateJob& job, ILegacyWriterPort& port, const std::vector<std::uint8_t>& image) {
  const std::uint64_t total = image.size();
  std::uint64_t written = 0;
  while (written < total) {
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(kLegacyWriteChunk, total - written));
    const std::uint32_t done = std::min(port.Write(image.data() + written, size), size);
    if (done == 0) {
      job.phase = kLegacyPhaseFailed;
      return false;
    }
    written += done;
    job.progress = static_cast<std::int32_t>(written * 100 / total);
    job.phase = kLegacyPhaseWriting;
    if (done < size) {
      port.CloseFileAndFolder();
      job.statusCode = kLegacyStatusShortWrite;
      job.phase = kLegacyPhaseFailed;
      return false;
    }
  }
  return true;
}

}  // namespace

void COvxWriterPort::AskName() {
  std::uint8_t name[256] = {};
  std::uint32_t length = sizeof name;
  Ovx_GetDescriptor(0, 0, name, &length);
}

std::uint32_t COvxWriterPort::Write(const std::uint8_t* data, std::uint32_t size) { return Ovx_Write(data, size); }

void COvxWriterPort::CloseFileAndFolder() {
  Ovx_Close();
  Ovx_CloseDir();
}

std::uint32_t COvxWriterPort::StartUpdate() { return Ovx_StartUpdate(); }

void RunLegacyUpdateJob(LegacyUpdateJob& job, ILegacyWriterPort& port) {
  static std::mutex oneAtATime;
  std::lock_guard lock(oneAtATime);
  port.AskName();
  // The outcome is kept here, not read back from `phase`: the page resets
  // that field while it polls.
  auto image = LoadImage(job.imagePath);
  const bool written = image && WriteImage(job, port, *image);
  if (!image) job.phase = kLegacyPhaseFailed;
  image.reset();   // the buffer goes before the job is seen finished
  if (!written) {
    job.finished = 1;
    return;
  }
  const std::uint32_t answer = port.StartUpdate();
  job.statusCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(kLegacyStatusUpdateSent) + answer);
  job.phase = kLegacyPhaseUpdateStarted;
  job.finished = 1;
}
