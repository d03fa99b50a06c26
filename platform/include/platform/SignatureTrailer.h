#pragma once
// The maker's signature trailer, one layout for every file it publishes
// (programs, libraries, zip packages, list files), shared by the verifier and
// the signing tool (tools/signing):
//
//   content | "\r\n;CVSIG1 " | base64 of the 64-byte Ed25519 signature (88) | "\r\n"
//
// 100 bytes in all; the signature covers every byte of the content.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sigtrailer {

inline constexpr std::string_view kPrefix = "\r\n;CVSIG1 ";
inline constexpr std::string_view kSuffix = "\r\n";
inline constexpr std::size_t kSignatureBytes = 64;   // Ed25519
inline constexpr std::size_t kSignatureChars = 88;   // its base64, with padding
inline constexpr std::size_t kSize = kPrefix.size() + kSignatureChars + kSuffix.size();
static_assert(kSize == 100);
inline constexpr std::size_t kPublicKeyBytes = 32;   // a raw Ed25519 public key

using Signature = std::array<std::uint8_t, kSignatureBytes>;

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 with padding.
inline std::string Base64Encode(const std::uint8_t* data, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const std::size_t n = size - i < 3 ? size - i : 3;
    std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (n > 2) group |= data[i + 2];
    for (std::size_t k = 0; k < 4; ++k)
      out.push_back(k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
  }
  return out;
}

// Strict: whole groups of four, padding only at the end, no white space, no
// stray bits, so a key or signature has exactly one spelling.
inline std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t value = 0;
    if (i >= text.size() - padding) {
      value = 0;   // padding: checked to be '=' by its position
    } else {
      const std::size_t at = kBase64Alphabet.find(text[i]);
      if (at == std::string_view::npos) return std::nullopt;
      value = static_cast<std::uint32_t>(at);
    }
    group = group << 6 | value;
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
    }
  }
  if (padding > 0) {
    // The bits under the padding must be zero.
    const std::size_t last = out.size() - padding;
    for (std::size_t i = last; i < out.size(); ++i)
      if (out[i] != 0) return std::nullopt;
    out.resize(last);
  }
  return out;
}

inline std::string MakeTrailer(const Signature& signature) {
  std::string trailer(kPrefix);
  trailer += Base64Encode(signature.data(), signature.size());
  trailer += kSuffix;
  return trailer;
}

// The signature in `tail`, the file's last kSize bytes; empty when they are
// not a trailer.
inline std::optional<Signature> ParseTrailer(std::string_view tail) {
  if (tail.size() != kSize || tail.substr(0, kPrefix.size()) != kPrefix ||
      tail.substr(kSize - kSuffix.size()) != kSuffix)
    return std::nullopt;
  const auto bytes = Base64Decode(tail.substr(kPrefix.size(), kSignatureChars));
  if (!bytes || bytes->size() != kSignatureBytes) return std::nullopt;
  Signature signature{};
  std::copy(bytes->begin(), bytes->end(), signature.begin());
  return signature;
}

}  // namespace sigtrailer
