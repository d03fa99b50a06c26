#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

// The 56 bytes of standard INQUIRY data a simulated device answers with.
inline constexpr std::size_t kSimInquirySize = 56;
using SimInquiry = std::array<std::uint8_t, kSimInquirySize>;

// From a world entry: "inquiry": {"vendor" (8), "product" (16), "revision" (4),
// "vendorArea" (20)}, each padded with spaces to its width; or "inquiryHex":
// the 56 bytes as hexadecimal digits (spaces allowed); neither: zeros, as a
// device that rejects the command leaves them. Throws std::invalid_argument
// for a text longer than its field or hexadecimal that is not 56 bytes.
SimInquiry ReadSimInquiry(const nlohmann::json& entry, bool removable);

// The bytes a standard INQUIRY of `cdb` gets: empty unless the command is an
// INQUIRY (0x12) without the vital-product-data bit; at most the allocation
// length and `room`.
std::size_t SimInquiryAnswerLength(const std::uint8_t* cdb, std::size_t cdbLength, std::size_t room);
