/*
 * Wraps the device library's descriptor reads for recognition and starts update jobs on worker
 * threads. Each job's writer waits on the future of the job begun before it, so writers run in the
 * order BeginUpdateJob was called. The current job record is guarded by the mutex and handed out
 * as a shared pointer.
 */
#include "device/LegacyPlayer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <system_error>

#include "device/OvxConnection.h"
#include "device/OvxLibrary.h"

namespace {

constexpr std::uint32_t kNameDescriptor = 0;
constexpr std::uint32_t kVersionDescriptor = 3;
constexpr std::uint32_t kVariantDescriptor = 8;
constexpr std::uint32_t kFourByteAnswer = 4;

// Jobs run in the order they were begun: each writer waits for the one before.
void RunWriter(std::shared_ptr<LegacyUpdateJob> job, std::shared_future<void> previous, std::promise<void> done) {
  // The first job has no previous future, because a default shared_future is not valid, so it
  // starts at once.
  if (previous.valid()) previous.wait();
  COvxWriterPort port;
  RunLegacyUpdateJob(*job, port);
  done.set_value();
}

}  // namespace

int OpenLegacyDevice() {
  OvxTrace("start opendevice\n");
  return Ovx_OpenDevice();
}

CLegacyPlayer::CLegacyPlayer(VariantQuery bulkVariant) : bulkVariant_(std::move(bulkVariant)) {}

CLegacyPlayer::~CLegacyPlayer() = default;

int CLegacyPlayer::GetNameDescriptor(std::uint8_t* buffer, std::uint32_t& length) {
  length = 256;
  return Ovx_GetDescriptor(kNameDescriptor, 0, buffer, &length);
}

// True when the descriptor answered with exactly four bytes.
bool CLegacyPlayer::ReadTracedDescriptor(std::uint32_t index, std::uint8_t (&area)[256]) {
  std::fill(std::begin(area), std::end(area), 0);
  // The length starts at the buffer size; the library reports the answer's length in the same
  // variable.
  std::uint32_t length = sizeof area;
  OvxTrace("start Ovx_GetDescriptor\n");
  const int answered = Ovx_GetDescriptor(index, 0, area, &length);
  OvxTrace("end Ovx_GetDescriptor\n");
  return answered && length == kFourByteAnswer;
}

int CLegacyPlayer::GetVersionText(std::string& text) {
  std::uint8_t area[256];
  if (!ReadTracedDescriptor(kVersionDescriptor, area)) return 0;
  char buffer[16];
  // Example: area[1] = 0x01 and area[0] = 0x23 give "1.23".
  std::snprintf(buffer, sizeof buffer, "%d.%d%d", area[1] & 0x0F, area[0] >> 4, area[0] & 0x0F);
  text = buffer;
  return 1;
}

int CLegacyPlayer::GetVariantCode() {
  std::uint8_t area[256];
  if (ReadTracedDescriptor(kVariantDescriptor, area)) return area[0] & 0x0F;
  // Without a query, the result is 0.
  return bulkVariant_ ? bulkVariant_() : 0;
}

void CLegacyPlayer::BeginUpdateJob(const std::string& containerPath) {
  if (containerPath.empty()) return;
  auto job = std::make_shared<LegacyUpdateJob>();
  job->imagePath = containerPath;
  std::lock_guard lock(mutex_);
  // The record is replaced before the writer starts, so a start that fails still leaves a
  // finished, failed job for the page to read.
  job_ = job;
  // A path the record cannot hold is not cut short to some other file: the job fails at once.
  if (containerPath.size() <= kLegacyMaxImagePath) {
    try {
      std::promise<void> done;
      std::shared_future<void> next = done.get_future().share();
      // The promise sits in a shared pointer so that the lambda stays copyable; the writer
      // receives the future of the job begun before it.
      writers_.Start([job, previous = lastWriter_, done = std::make_shared<std::promise<void>>(std::move(done))](
                         CWorkerThread&) { RunWriter(job, previous, std::move(*done)); });
      // This is updated only after Start succeeds, so a job that never got a thread does not
      // become the next job's predecessor.
      lastWriter_ = std::move(next);
      return;
    } catch (const std::system_error&) {
      // no thread to run it: the job fails below
    }
  }
  job->phase = kLegacyPhaseFailed;
  job->finished = 1;
}

std::shared_ptr<LegacyUpdateJob> CLegacyPlayer::CurrentJob() const {
  std::lock_guard lock(mutex_);
  return job_;
}

void CLegacyPlayer::EndJob() {
  std::lock_guard lock(mutex_);
  // A writer that is still running keeps its own reference to the record.
  job_.reset();
}
