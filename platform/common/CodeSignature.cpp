#include "platform/CodeSignature.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include "platform/HostFolders.h"
#include "platform/SignatureTrailer.h"
#include "platform/UniqueFd.h"
#include "platform/World.h"

namespace {

// The maker's public signing key (tools/signing; its private half is kept by
// the maker, never in this tree).
constexpr const char* kMakerPublicKey = "bqThe8ERjF+g0pGGItj04wuQ59DMwmWL1ilxdPIpvO4=";

using PublicKey = std::array<std::uint8_t, sigtrailer::kPublicKeyBytes>;

std::optional<PublicKey> DecodeKey(std::string_view base64) {
  const auto bytes = sigtrailer::Base64Decode(base64);
  if (!bytes || bytes->size() != sigtrailer::kPublicKeyBytes) return std::nullopt;
  PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// A whole file mapped read-only: pure Ed25519 takes the message in one call,
// and packages run to hundreds of megabytes. The files checked are our own
// downloads and programs, which nobody cuts short while they are read.
class CMappedFile {
 public:
  explicit CMappedFile(const std::string& path) {
    // O_NONBLOCK: a FIFO in place of the file must not hang the check.
    CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max())
      return;
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (data == MAP_FAILED) return;
    ::madvise(data, size, MADV_SEQUENTIAL);
    data_ = static_cast<const std::uint8_t*>(data);
    size_ = size;
  }
  ~CMappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// libcrypto is large to map and relocate and only these checks need it: it
// is opened on the first check rather than with the program.
struct CryptoCalls {
  decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey;
  decltype(&EVP_PKEY_free) freeKey;
  decltype(&EVP_MD_CTX_new) newContext;
  decltype(&EVP_MD_CTX_free) freeContext;
  decltype(&EVP_DigestVerifyInit) verifyInit;
  decltype(&EVP_DigestVerify) verify;
  decltype(&ERR_clear_error) clearError;
};

std::optional<CryptoCalls> LoadCrypto() {
  const std::string soname = "libcrypto.so." + std::to_string(OPENSSL_SHLIB_VERSION);
  void* library = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  CryptoCalls calls{};
  const auto find = [library](auto& call, const char* name) {
    call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
    return call != nullptr;
  };
  if (library != nullptr && find(calls.newRawPublicKey, "EVP_PKEY_new_raw_public_key") &&
      find(calls.freeKey, "EVP_PKEY_free") && find(calls.newContext, "EVP_MD_CTX_new") &&
      find(calls.freeContext, "EVP_MD_CTX_free") && find(calls.verifyInit, "EVP_DigestVerifyInit") &&
      find(calls.verify, "EVP_DigestVerify") && find(calls.clearError, "ERR_clear_error"))
    return calls;
  const char* why = dlerror();
  std::fprintf(stderr, "the signature library cannot be loaded: %s\n", why ? why : soname.c_str());
  return std::nullopt;
}

// Null when libcrypto is missing: then nothing passes as signed.
const CryptoCalls* Crypto() {
  static const std::optional<CryptoCalls> calls = LoadCrypto();
  return calls ? &*calls : nullptr;
}

bool VerifyEd25519(const PublicKey& key, const sigtrailer::Signature& signature, const std::uint8_t* message,
                   std::size_t size) {
  const CryptoCalls* crypto = Crypto();
  if (crypto == nullptr) return false;
  EVP_PKEY* pkey = crypto->newRawPublicKey(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
  EVP_MD_CTX* context = crypto->newContext();
  const bool good = pkey != nullptr && context != nullptr &&
                    crypto->verifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
                    crypto->verify(context, signature.data(), signature.size(), message, size) == 1;
  crypto->freeContext(context);
  crypto->freeKey(pkey);
  // A refused signature leaves reasons on this thread's error queue; nobody reads them.
  if (!good) crypto->clearError();
  return good;
}

class CEd25519Signature : public ICodeSignature {
 public:
  explicit CEd25519Signature(std::optional<PublicKey> key) : key_(key) {}

  bool IsSignedByMaker(const std::string& hostPath) override {
    if (!key_) return false;
    const CMappedFile file(hostPath);
    if (file.Size() < sigtrailer::kSize) return false;
    const std::size_t contentSize = file.Size() - sigtrailer::kSize;
    const auto signature = sigtrailer::ParseTrailer(
        std::string_view(reinterpret_cast<const char*>(file.Data()) + contentSize, sigtrailer::kSize));
    return signature && VerifyEd25519(*key_, *signature, file.Data(), contentSize);
  }

 private:
  std::optional<PublicKey> key_;   // empty: the configured key is malformed, nothing passes
};

}  // namespace

std::unique_ptr<ICodeSignature> CreateCodeSignatureWithKey(const std::string& publicKeyBase64) {
  return std::make_unique<CEd25519Signature>(DecodeKey(publicKeyBase64));
}

std::unique_ptr<ICodeSignature> CreateCodeSignature() {
  return CreateCodeSignatureWithKey(Setting("CORVAN_SIGNING_KEY", kMakerPublicKey));
}

std::unique_ptr<ICodeSignature> CreateSimCodeSignature(const SimWorld& world) {
  const auto named = world.raw.find("signingKey");
  if (named == world.raw.end()) return CreateCodeSignature();
  // A key that is not a string is as malformed as bad base64.
  return CreateCodeSignatureWithKey(named->is_string() ? named->get<std::string>() : std::string("-"));
}
