#pragma once
#include <optional>
#include <string>

#include "platform/Internet.h"

class IFileSystem;
struct PlatformContext;
struct UpdateContext;

inline constexpr const char* kHeadCataloguePath = "/tools/head_route_firmware.inf";
inline constexpr const char* kHeadCatalogueFile = "head_firmware.inf";
inline constexpr std::size_t kTransferBlock = 512;

// The address of the head catalogue on the maker's web server.
std::string HeadCatalogueAddress();

// Copies the answer for `url` into the host file `hostPath` in 512-byte
// blocks. 1 when the address could be opened, 0 otherwise; a failed transfer
// leaves no partial file behind.
// The cache folder's name for a file fetched from `url` (side files and
// packages): the address's last path component, decoded; none when that is
// unusable as a file name ("", ".", "..", a separator or NUL inside), so a
// server never chooses a place outside the cache folder.
std::optional<std::string> CacheFileName(const std::string& url);

int DownloadToFile(IInternet& internet, const std::string& url, const std::string& hostPath);

// The head catalogue into the cache folder; sets headCataloguePath on success.
int FetchHeadCatalogue(PlatformContext& platform, UpdateContext& ctx);
// Appends every "[...]" line of the local head catalogue to catalogueSections.
void ReadCatalogueSections(IFileSystem& files, UpdateContext& ctx);
// Both, as the host's start and recognition do them.
void FetchAndListCatalogue(PlatformContext& platform, UpdateContext& ctx);
