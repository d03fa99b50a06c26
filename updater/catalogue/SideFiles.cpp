#include "catalogue/SideFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "catalogue/CatalogueDownload.h"
#include "platform/Platform.h"
#include "shell/UpdaterHostDlg.h"

namespace {

// Extensions of files that run code when opened.
constexpr const char* kProgramExtensions[] = {
    "exe", "com", "dll", "sys", "ocx", "cpl", "drv", "scr", "pif", "msi", "msp", "mst", "bat",
    "cmd", "vbs", "vbe", "js",  "jse", "wsf", "wsh", "ps1", "psm1", "hta", "lnk", "url", "reg",
    "jar", "sh",  "bash", "csh", "ksh", "zsh", "py", "pl", "rb", "so", "desktop", "appimage", "run",
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const int hi = s[i] == '%' && i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
    const int lo = hi >= 0 ? HexDigit(s[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string LowerExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool StartsLikeProgram(const std::string& hostPath) {
  char head[4] = {};
  std::ifstream in(hostPath, std::ios::binary);
  in.read(head, sizeof head);
  const auto n = in.gcount();
  return (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
         (n >= 2 && head[0] == '#' && head[1] == '!');
}

void HandOn(CUpdaterHostDlg& host, int kind, const std::string& localPath) {
  UpdateContext& ctx = host.Context();
  ctx.pictureAnimating = 1;
  const std::string hostPath = host.Platform().fileSystem->HostPath(localPath);
  const bool program = IsProgramFile(hostPath);
  if (kind == kSidePicture) {
    ctx.productPicturePath = localPath;   // the picture is only ever decoded, never run
  } else if (!program && (kind == kSideReadmeNow || kind == kSideExpiryReadme)) {
    host.Platform().shell->Open(hostPath);
  } else if (!program && kind == kSideReadmeLater) {
    ctx.postReadmePath = localPath;
  }
  ctx.pictureAnimating = 0;
  host.RepaintCurrentPage();
}

}  // namespace

std::optional<std::string> SideFileName(const std::string& url) {
  const std::string name = PercentDecode(url.substr(url.rfind('/') + 1));
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return std::nullopt;
  return name;
}

bool IsProgramFile(const std::string& hostPath) {
  const std::string ext = LowerExtension(hostPath.substr(hostPath.rfind('/') + 1));
  if (std::find(std::begin(kProgramExtensions), std::end(kProgramExtensions), ext) != std::end(kProgramExtensions))
    return true;
  struct stat info {};
  if (stat(hostPath.c_str(), &info) == 0 && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return true;
  return StartsLikeProgram(hostPath);
}

void RunSideFileWorker(std::unique_ptr<SideFileRequest> request) {
  CUpdaterHostDlg& host = *request->host;
  const std::string url = request->url;
  const int kind = request->kind;
  request.reset();
  const auto name = SideFileName(url);
  if (!name) return;
  const std::string local = host.Platform().CacheFolder() + "\\" + *name;
  if (DownloadToFile(*host.Platform().internet, url, host.Platform().fileSystem->HostPath(local)) != 1) return;
  HandOn(host, kind, local);
}

void StartSideFileFetch(std::unique_ptr<SideFileRequest> request) {
  auto token = request->host->WorkerToken();
  std::thread([request = std::move(request), token = std::move(token)]() mutable {
    RunSideFileWorker(std::move(request));
  }).detach();
}
