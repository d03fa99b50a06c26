#include "catalogue/SideFiles.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "catalogue/CatalogueDecision.h"
#include "catalogue/CatalogueDownload.h"
#include "platform/Platform.h"
#include "shell/OpenFile.h"
#include "shell/UpdateContext.h"

std::optional<std::string> FetchSideFile(PlatformContext& platform, const std::string& url) {
  const auto name = CacheFileName(url);
  if (!name) return std::nullopt;
  const std::string local = platform.CacheFolder() + "\\" + *name;
  const std::string hostPath = platform.fileSystem->HostPath(local);
  if (hostPath.empty()) return std::nullopt;
  // Each fetch has its own file until it was checked: a second fetch of the
  // same address never changes what this one checked and hands on.
  static std::atomic<unsigned> fetches{0};
  // The name stays last, so its extension is judged as the file's own.
  const auto slash = hostPath.rfind('/') + 1;
  const std::string part = hostPath.substr(0, slash) + ".fetch" + std::to_string(::getpid()) + "-" +
                           std::to_string(++fetches) + "-" + hostPath.substr(slash);
  if (DownloadToFile(*platform.internet, url, part) != 1) return std::nullopt;
  if (IsProgramFile(part) || std::rename(part.c_str(), hostPath.c_str()) != 0) {
    std::remove(part.c_str());   // a program never stands under a side file's name
    return std::nullopt;
  }
  return local;
}

void HandOnSideFile(PlatformContext& platform, UpdateContext& ctx, int kind, const std::string& localPath) {
  ctx.pictureAnimating = 1;
  if (kind == kSidePicture) {
    ctx.productPicturePath = localPath;   // the picture is only ever decoded, never run
  } else if (kind == kSideReadmeNow || kind == kSideExpiryReadme) {
    OpenDocument(platform, localPath);
  } else if (kind == kSideReadmeLater) {
    ctx.postReadmePath = localPath;
  }
  ctx.pictureAnimating = 0;
}

void CSideFileFetcher::Run(const SideFileFetch& request) {
  const auto local = FetchSideFile(platform_, request.url);
  if (!local) return;
  HandOnSideFile(platform_, ctx_, request.kind, *local);
  if (changed_) changed_(request.kind);
}

void CSideFileFetcher::Start(const SideFileFetch& request) {
  workers_.Start([this, request](CWorkerThread&) { Run(request); });
}
