#pragma once
#include <functional>
#include <optional>
#include <string>

#include "shell/WorkerThread.h"

struct PlatformContext;
struct SideFileFetch;
struct UpdateContext;

// What a side file is for.
enum SideFileKind : int {
  kSidePicture = 1,         // the player picture
  kSideReadmeNow = 2,       // FIRMWARE_README_PRE: opened at once
  kSideReadmeLater = 3,     // FIRMWARE_README_POST: opened on the completion page
  kSideExpiryReadme = 4,    // EXPIRE_README: opened at once
};

// Fetches `url` into the cache folder under its bare name; the file's path in
// the system's form once it arrived and was checked (never a program), else none.
std::optional<std::string> FetchSideFile(PlatformContext& platform, const std::string& url);
// Hands a fetched file on: the picture and the later read-me into the record, the others opened.
void HandOnSideFile(PlatformContext& platform, UpdateContext& ctx, int kind, const std::string& localPath);

// The side files of one wizard run, each fetched on a worker of its own;
// the fetcher joins them all before it goes.
class CSideFileFetcher {
 public:
  // `changed` runs on the worker with the kind of a file that was handed on.
  CSideFileFetcher(PlatformContext& platform, UpdateContext& ctx, std::function<void(int kind)> changed = {})
      : platform_(platform), ctx_(ctx), changed_(std::move(changed)) {}
  ~CSideFileFetcher() { StopAll(); }
  CSideFileFetcher(const CSideFileFetcher&) = delete;
  CSideFileFetcher& operator=(const CSideFileFetcher&) = delete;

  void Start(const SideFileFetch& request);
  // The whole fetch and hand-on on the calling thread.
  void Run(const SideFileFetch& request);
  void StopAll() { workers_.StopAll(); }

 private:
  PlatformContext& platform_;
  UpdateContext& ctx_;
  std::function<void(int kind)> changed_;
  CWorkerGroup workers_;
};
