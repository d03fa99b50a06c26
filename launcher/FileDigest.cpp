/*
 * Hashes a file with OpenSSL's EVP MD5 in 1 MiB reads and returns the digest as upper-case hex, or
 * "" when opening, reading or digesting fails.
 */
#include "FileDigest.h"

#include <fcntl.h>
#include <cerrno>
#include <openssl/evp.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/UniqueFd.h"

namespace {
constexpr std::size_t kReadBlock = 1 << 20;
}

std::string FileMd5Hex(const std::string& hostPath) {
  CUniqueFd fd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return "";
  posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!md || EVP_DigestInit_ex(md.get(), EVP_md5(), nullptr) != 1) return "";
  std::vector<unsigned char> block(kReadBlock);
  for (;;) {
    const ssize_t n = read(fd.Get(), block.data(), block.size());
    // A read interrupted by a signal is retried; any other read error gives "".
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "";
    if (n == 0) break;
    EVP_DigestUpdate(md.get(), block.data(), static_cast<std::size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(md.get(), digest, &length) != 1) return "";
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  // Each byte becomes two digits, high nibble first, so MD5's 16 bytes give 32 characters, upper
  // case to match listed checksums exactly.
  for (unsigned int i = 0; i < length; ++i) text += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
  return text;
}
