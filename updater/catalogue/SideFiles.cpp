#include "catalogue/SideFiles.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "catalogue/CatalogueDownload.h"
#include "platform/Platform.h"
#include "shell/OpenFile.h"
#include "shell/UpdaterHostDlg.h"

namespace {

void HandOn(CUpdaterHostDlg& host, int kind, const std::string& localPath) {
  UpdateContext& ctx = host.Context();
  ctx.pictureAnimating = 1;
  if (kind == kSidePicture) {
    ctx.productPicturePath = localPath;   // the picture is only ever decoded, never run
  } else if (kind == kSideReadmeNow || kind == kSideExpiryReadme) {
    OpenDocument(host.Platform(), localPath);
  } else if (kind == kSideReadmeLater) {
    ctx.postReadmePath = localPath;
  }
  ctx.pictureAnimating = 0;
  host.RepaintCurrentPage();
}

}  // namespace

void RunSideFileWorker(std::unique_ptr<SideFileRequest> request) {
  CUpdaterHostDlg& host = *request->host;
  const std::string url = request->url;
  const int kind = request->kind;
  request.reset();
  const auto name = CacheFileName(url);
  if (!name) return;
  const std::string local = host.Platform().CacheFolder() + "\\" + *name;
  const std::string hostPath = host.Platform().fileSystem->HostPath(local);
  if (hostPath.empty()) return;
  // Each fetch has its own file until it was checked: a second fetch of the
  // same address never changes what this one checked and hands on.
  static std::atomic<unsigned> fetches{0};
  // The name stays last, so its extension is judged as the file's own.
  const auto slash = hostPath.rfind('/') + 1;
  const std::string part = hostPath.substr(0, slash) + ".fetch" + std::to_string(::getpid()) + "-" +
                           std::to_string(++fetches) + "-" + hostPath.substr(slash);
  if (DownloadToFile(*host.Platform().internet, url, part) != 1) return;
  if (IsProgramFile(part) || std::rename(part.c_str(), hostPath.c_str()) != 0) {
    std::remove(part.c_str());   // a program never stands under a side file's name
    return;
  }
  HandOn(host, kind, local);
}

void StartSideFileFetch(std::unique_ptr<SideFileRequest> request) {
  auto token = request->host->WorkerToken();
  std::thread([request = std::move(request), token = std::move(token)]() mutable {
    RunSideFileWorker(std::move(request));
  }).detach();
}
