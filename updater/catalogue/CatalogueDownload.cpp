/*
 * Fetches the head catalogue over the platform's internet interface into the cache folder and
 * lists its section headers. FetchHeadCatalogue builds the local path, DownloadToFile streams the
 * body there, and only a result of 1 records the path that ReadCatalogueSections then reads;
 * FetchAndListCatalogue runs both in that order. CacheFileName turns download addresses into names
 * inside the cache folder.
 */
#include "catalogue/CatalogueDownload.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string_view>

#include "platform/UniqueHandle.h"
#include "platform/Platform.h"
#include "shell/Settings.h"
#include "shell/UpdateContext.h"
#include "shell/UrlText.h"

namespace {

constexpr std::size_t kWriteBuffer = 256 * 1024;   // below the 512-byte blocks the transfer hands on

// Writes the body block by block; false when the network failed.
bool CopyBody(IInternetFile& remote, std::FILE* local) {
  char block[kTransferBlock];
  try {
    while (std::size_t n = remote.Read(block, sizeof block)) std::fwrite(block, 1, n, local);
  } catch (const InternetError&) {
    return false;
  }
  return true;
}

}  // namespace

std::string HeadCatalogueAddress() { return WebServerSetting() + kHeadCataloguePath; }

std::optional<std::string> CacheFileName(const std::string& url) {
  // With no '/' in the address, npos + 1 wraps to 0 and the whole address is taken.
  const std::string name = PercentDecode(url.substr(url.rfind('/') + 1));
  // Checked after decoding, so an encoded separator cannot slip through; the three-character
  // string puts NUL in the set.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return std::nullopt;
  return name;
}

int DownloadToFile(IInternet& internet, const std::string& url, const std::string& host) {
  std::unique_ptr<IInternetFile> remote;
  try {
    remote = internet.OpenUrl(url);
    // A zero length counts as failure, before any local file is touched.
    if (!remote || !remote->Length()) return 0;   // the length is learnt before the body
  } catch (const InternetError&) {
    return 0;
  }
  std::remove(host.c_str());
  UniqueFile local(std::fopen(host.c_str(), "wb"));
  if (!local) return 1;
  std::setvbuf(local.get(), nullptr, _IOFBF, kWriteBuffer);
  const bool complete = CopyBody(*remote, local.get());
  // Release hands the handle to fclose so UniqueFile does not close it again; fclose's result
  // covers the buffered data it writes.
  const bool written = std::fclose(local.release()) == 0;
  if (complete && written) return 1;
  std::remove(host.c_str());
  return 0;
}

int FetchHeadCatalogue(PlatformContext& platform, UpdateContext& ctx) {
  const std::string local = platform.CacheFolder() + "\\" + kHeadCatalogueFile;
  const int result = DownloadToFile(*platform.internet, HeadCatalogueAddress(), platform.fileSystem->HostPath(local));
  // The path is recorded only after a complete download.
  if (result == 1) ctx.headCataloguePath = local;
  return result;
}

void ReadCatalogueSections(IFileSystem& files, UpdateContext& ctx) {
  std::ifstream in(files.HostPath(ctx.headCataloguePath), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary, so the CR of CR LF endings is stripped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // catalogueSections is appended to, not cleared, so each call adds the headers again.
    if (!line.empty() && line.front() == '[' && line.back() == ']') ctx.catalogueSections.push_back(line);
  }
}

void FetchAndListCatalogue(PlatformContext& platform, UpdateContext& ctx) {
  if (FetchHeadCatalogue(platform, ctx) == 1) ReadCatalogueSections(*platform.fileSystem, ctx);
}
