#pragma once
#include <memory>
#include <string>

struct SimWorld;

// The maker's signature on the files it publishes: an Ed25519 signature over
// every byte before it, appended to the file as one text line (layout in
// SignatureTrailer.h, made by tools/signing), which program loaders, zip
// readers and the list reader pass over.
class ICodeSignature {
 public:
  virtual ~ICodeSignature() = default;
  // True when the file ends in a signature trailer that the maker's key
  // accepts. A missing, unreadable or short file is not signed.
  virtual bool IsSignedByMaker(const std::string& hostPath) = 0;
};

// The maker's public key: CORVAN_SIGNING_KEY (base64 of the 32 raw key bytes)
// or the compiled-in default. A setting that is not exactly that (bad base64,
// another length) accepts nothing: every check fails.
std::unique_ptr<ICodeSignature> CreateCodeSignature();
// The world's "signingKey" where it names one (malformed: nothing is
// accepted), else as above.
std::unique_ptr<ICodeSignature> CreateSimCodeSignature(const SimWorld& world);
// A given public key (base64 of the 32 raw bytes), malformed ones as above.
std::unique_ptr<ICodeSignature> CreateCodeSignatureWithKey(const std::string& publicKeyBase64);
