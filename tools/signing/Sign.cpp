// corvan-sign: the maker's signing tool. Makes the Ed25519 key pair, appends
// the signature trailer (platform/SignatureTrailer.h) to published files and
// checks signed files the way the programs do. Usage in README.md.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "platform/CodeSignature.h"
#include "platform/LittleEndian.h"
#include "platform/SignatureTrailer.h"
#include "platform/UniqueFd.h"

namespace {

constexpr const char* kUsage =
    "usage: corvan-sign keygen PRIVATE_KEY_FILE\n"
    "       corvan-sign public PRIVATE_KEY_FILE\n"
    "       corvan-sign sign PRIVATE_KEY_FILE FILE...\n"
    "       corvan-sign verify PUBLIC_KEY_B64 FILE...\n";

// Each Pkey frees its key on every return path, including the early error returns.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

void Error(const std::string& message) { std::fprintf(stderr, "corvan-sign: %s\n", message.c_str()); }

// Must run before any other call can change errno.
std::string SystemError(const std::string& path) { return path + ": " + std::strerror(errno); }

// The key is read without a passphrase; an encrypted one fails rather than
// stopping a build at a prompt.
int NoPassphrase(char*, int, int, void*) { return -1; }

// Prints the reason and gives an empty Pkey on any failure, so callers need only test it.
Pkey LoadPrivateKey(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) {
    Error("cannot read the private key " + SystemError(path));
    return {};
  }
  Pkey key(PEM_read_PrivateKey(file, nullptr, NoPassphrase, nullptr));
  std::fclose(file);
  // Clears OpenSSL's error queue, so a failed read leaves nothing behind for later OpenSSL calls
  // to find.
  ERR_clear_error();
  if (!key) {
    Error(path + ": not an unencrypted PEM private key");
    return {};
  }
  // Only Ed25519 fits the trailer's fixed public-key and signature sizes.
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    Error(path + ": not an Ed25519 key");
    return {};
  }
  return key;
}

// Gives the base64 of exactly kPublicKeyBytes raw bytes, or an empty string if the key gives any
// other length.
std::string PublicKeyBase64(EVP_PKEY* key) {
  std::array<std::uint8_t, sigtrailer::kPublicKeyBytes> raw{};
  std::size_t size = raw.size();
  if (EVP_PKEY_get_raw_public_key(key, raw.data(), &size) != 1 || size != raw.size()) return {};
  return sigtrailer::Base64Encode(raw.data(), size);
}

// Prints the new public key only after the private key is on disk and synced; exits 1 on any
// failure.
int Keygen(const std::string& path) {
  EVP_PKEY* made = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  const bool generated = context != nullptr && EVP_PKEY_keygen_init(context) == 1 &&
                         EVP_PKEY_keygen(context, &made) == 1;
  EVP_PKEY_CTX_free(context);
  Pkey key(made);
  if (!generated) {
    Error("cannot generate an Ed25519 key");
    return 1;
  }
  // O_EXCL: a maker's key is never overwritten by accident.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    Error(errno == EEXIST ? path + " exists; not overwritten" : "cannot create " + SystemError(path));
    return 1;
  }
  FILE* file = ::fdopen(fd, "w");
  // The PEM is written unencrypted, and the file is flushed and synced before it counts as
  // written.
  bool written = file != nullptr &&
                 PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
                 std::fflush(file) == 0 && ::fsync(fd) == 0;
  // fclose also closes fd; only if fdopen failed is fd closed directly. Either close result joins
  // the success flag.
  written = (file != nullptr ? std::fclose(file) == 0 : ::close(fd) == 0) && written;
  const std::string publicKey = PublicKeyBase64(key.get());
  if (!written || publicKey.empty()) {
    Error("cannot write " + path);
    ::unlink(path.c_str());
    return 1;
  }
  std::printf("%s\n", publicKey.c_str());
  return 0;
}

int PrintPublic(const std::string& path) {
  Pkey key = LoadPrivateKey(path);
  if (!key) return 1;
  std::printf("%s\n", PublicKeyBase64(key.get()).c_str());
  return 0;
}

// A zip's End-Of-Central-Directory record when it is the last 22 bytes of
// `content` and names a comment of `commentLength` bytes: the offset of that
// length field. Zip64 archives are left alone.
constexpr std::size_t kZipEndSize = 22;
// The comment-length field is at offset 20 of the 22-byte record; the Zip64 locator is 20 bytes
// and would sit right before the record.
constexpr std::size_t kZipCommentLengthAt = 20;
constexpr std::uint32_t kZipEndMagic = 0x06054b50;
constexpr std::uint32_t kZip64LocatorMagic = 0x07064b50;
constexpr std::size_t kZip64LocatorSize = 20;

// For a 1000-byte archive whose record has no comment, at is 978 and the result is 998. Any other
// layout gives nullopt, and the file is then signed without its zip comment being touched.
std::optional<std::size_t> ZipCommentLengthField(const std::string& content, std::uint16_t commentLength) {
  if (content.size() < kZipEndSize) return std::nullopt;
  const std::size_t at = content.size() - kZipEndSize;
  const auto* end = reinterpret_cast<const std::uint8_t*>(content.data()) + at;
  if (GetLe32(end) != kZipEndMagic || GetLe16(end + kZipCommentLengthAt) != commentLength) return std::nullopt;
  const std::uint16_t disk = GetLe16(end + 4), directoryDisk = GetLe16(end + 6);
  const std::uint16_t entriesHere = GetLe16(end + 8), entries = GetLe16(end + 10);
  const std::uint32_t directorySize = GetLe32(end + 12), directoryAt = GetLe32(end + 16);
  // All-ones counts and offsets defer to Zip64 records in the zip format, and the central
  // directory must end before the record.
  if (disk != 0 || directoryDisk != 0 || entriesHere != entries || entries == 0xFFFF ||
      directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF ||
      std::uint64_t{directoryAt} + directorySize > at)
    return std::nullopt;   // not a plain single-disk archive we can vouch for
  if (at >= kZip64LocatorSize &&
      GetLe32(reinterpret_cast<const std::uint8_t*>(content.data()) + at - kZip64LocatorSize) == kZip64LocatorMagic)
    return std::nullopt;
  return at + kZipCommentLengthAt;
}

void SetLe16(std::string& content, std::size_t at, std::uint16_t value) {
  PutLe16(reinterpret_cast<std::uint8_t*>(content.data()) + at, value);
}

// O_NONBLOCK keeps a FIFO from blocking the open; S_ISREG then rejects it. Exactly st_size bytes
// are read, so a read returning 0 early means the file shrank. Only the permission bits of the
// mode are kept, for ReplaceFile.
bool ReadWhole(const std::string& path, std::string& bytes, mode_t& mode) {
  CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (!fd || ::fstat(fd.Get(), &info) != 0) {
    Error("cannot read " + SystemError(path));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    Error(path + ": not a regular file");
    return false;
  }
  mode = info.st_mode & 07777;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Error("cannot read " + (n < 0 ? SystemError(path) : path + ": changed while read"));
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Written beside the file, then renamed over it: a failed run leaves the old file whole.
bool ReplaceFile(const std::string& path, const std::string& bytes, mode_t mode) {
  // The temporary file is made in the same folder, so rename stays within one file system and
  // replaces the file in one step.
  std::string temp = path + ".cvsig-XXXXXX";
  CUniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) {
    Error("cannot create a file beside " + SystemError(path));
    return false;
  }
  // mkostemp creates the file with mode 0600, so the original permissions are restored before
  // writing.
  bool good = ::fchmod(fd.Get(), mode) == 0;
  for (std::size_t done = 0; good && done < bytes.size();) {
    const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    good = n > 0;
    if (good) done += static_cast<std::size_t>(n);
  }
  good = good && ::fsync(fd.Get()) == 0;
  // A failed close also fails the run, since the data might not be complete.
  good = fd.Close() && good;
  if (!good || ::rename(temp.c_str(), path.c_str()) != 0) {
    Error("cannot write " + SystemError(path));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool SignFile(EVP_PKEY* key, const std::string& given) {
  // Through a link to the file itself, so the link keeps pointing at it.
  std::error_code error;
  // canonical resolves links, so the rename replaces the target, not the link.
  std::string path = std::filesystem::canonical(given, error).string();
  // When canonical fails, the given path is kept so that ReadWhole prints the real reason.
  if (error) path = given;   // ReadWhole says why
  std::string content;
  mode_t mode = 0;
  if (!ReadWhole(path, content, mode)) return false;

  // Signed before: the old trailer goes. A zip's comment length that names it
  // stays, as it names the new one.
  const bool resigned = content.size() >= sigtrailer::kSize &&
      sigtrailer::ParseTrailer(std::string_view(content).substr(content.size() - sigtrailer::kSize));
  if (resigned) content.resize(content.size() - sigtrailer::kSize);
  // A zip without a comment takes the trailer as its comment and stays strictly valid.
  if (const auto field = ZipCommentLengthField(content, 0)) SetLe16(content, *field, sigtrailer::kSize);

  std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
  sigtrailer::Signature signature{};
  std::size_t size = signature.size();
  // Ed25519 signs the message in one pass with no separate digest, so the digest type is null. The
  // produced length must equal the trailer's signature size.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &size, reinterpret_cast<const unsigned char*>(content.data()),
                     content.size()) != 1 ||
      size != signature.size()) {
    ERR_clear_error();
    Error("cannot sign " + given);
    return false;
  }
  content += sigtrailer::MakeTrailer(signature);
  if (!ReplaceFile(path, content, mode)) return false;
  std::printf("%s: %s\n", given.c_str(), resigned ? "signed again" : "signed");
  return true;
}

// Every file is tried even after one fails; the exit status is 1 if any of them failed.
int Sign(const std::string& keyPath, char** files, int count) {
  Pkey key = LoadPrivateKey(keyPath);
  if (!key) return 1;
  bool all = true;
  for (int i = 0; i < count; ++i) all = SignFile(key.get(), files[i]) && all;
  return all ? 0 : 1;
}

// Whether the file ends in something shaped like a trailer, to tell a wrong
// signature from none.
bool EndsInTrailer(const std::string& path) {
  CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size < static_cast<off_t>(sigtrailer::kSize))
    return false;
  std::string tail(sigtrailer::kSize, '\0');
  return ::pread(fd.Get(), tail.data(), tail.size(), info.st_size - static_cast<off_t>(tail.size())) ==
             static_cast<ssize_t>(tail.size()) &&
         sigtrailer::ParseTrailer(tail).has_value();
}

// Returns 2 for an unusable key and 1 if any file is unreadable, unsigned or badly signed.
int Verify(const std::string& publicKey, char** files, int count) {
  const auto raw = sigtrailer::Base64Decode(publicKey);
  if (!raw || raw->size() != sigtrailer::kPublicKeyBytes) {
    Error("the public key is not base64 of the 32 bytes of an Ed25519 public key");
    return 2;
  }
  // Each file is checked through the same CodeSignature interface the programs use, built from
  // this key.
  const auto checker = CreateCodeSignatureWithKey(publicKey);
  bool all = true;
  for (int i = 0; i < count; ++i) {
    const std::string path = files[i];
    if (::access(path.c_str(), R_OK) != 0) {
      std::printf("%s: cannot be read: %s\n", path.c_str(), std::strerror(errno));
      all = false;
    } else if (checker->IsSignedByMaker(path)) {
      std::printf("%s: good signature\n", path.c_str());
    } else {
      std::printf("%s: %s\n", path.c_str(), EndsInTrailer(path) ? "BAD signature" : "not signed");
      all = false;
    }
  }
  return all ? 0 : 1;
}

}  // namespace

// Any unknown command or wrong argument count prints the usage and exits with 2.
int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "keygen" && argc == 3) return Keygen(argv[2]);
  if (command == "public" && argc == 3) return PrintPublic(argv[2]);
  if (command == "sign" && argc >= 4) return Sign(argv[2], argv + 3, argc - 3);
  if (command == "verify" && argc >= 4) return Verify(argv[2], argv + 3, argc - 3);
  std::fputs(kUsage, stderr);
  return 2;
}
