/*
 * Builds the INQUIRY bytes a simulated device answers with, either from readable fields or from
 * raw hexadecimal, and caps how many of them an INQUIRY command gets.
 */
#include "sim/SimInquiry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/AsciiText.h"

namespace {

void PutPadded(SimInquiry& data, std::size_t offset, std::size_t width, const nlohmann::json& inquiry,
               const char* key) {
  const std::string text = inquiry.value(key, std::string());
  if (text.size() > width)
    throw std::invalid_argument(std::string("inquiry ") + key + " \"" + text + "\" is longer than " +
                                std::to_string(width) + " characters");
  // Spaces go in first and the text over them: "ABC" in an 8-byte field is followed by five
  // spaces, with no NUL.
  std::memset(data.data() + offset, ' ', width);
  std::memcpy(data.data() + offset, text.data(), text.size());
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerChar(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

SimInquiry FromHex(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) digits.push_back(c);
  // Whitespace is dropped before counting, so "00 80" and "0080" give the same two bytes.
  if (digits.size() != 2 * kSimInquirySize)
    throw std::invalid_argument("inquiryHex holds " + std::to_string(digits.size()) + " digits, not 112");
  SimInquiry data{};
  for (std::size_t i = 0; i < kSimInquirySize; ++i) {
    const int high = HexDigit(digits[2 * i]), low = HexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("inquiryHex holds a character that is no hex digit");
    // The first digit of a pair is the high nibble: "8f" gives 0x8F.
    data[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return data;
}

}  // namespace

SimInquiry ReadSimInquiry(const nlohmann::json& entry, bool removable) {
  if (auto hex = entry.find("inquiryHex"); hex != entry.end()) return FromHex(hex->get<std::string>());
  SimInquiry data{};
  auto inquiry = entry.find("inquiry");
  if (inquiry == entry.end()) return data;
  data[0] = 0x00;                    // direct-access device
  data[1] = removable ? 0x80 : 0x00;
  data[2] = 0x02;
  data[3] = 0x02;                    // response data format
  // 56 - 5 = 51.
  data[4] = kSimInquirySize - 5;     // bytes that follow byte 4
  PutPadded(data, 8, 8, *inquiry, "vendor");
  PutPadded(data, 16, 16, *inquiry, "product");
  PutPadded(data, 32, 4, *inquiry, "revision");
  PutPadded(data, 36, 20, *inquiry, "vendorArea");
  return data;
}

std::size_t SimInquiryAnswerLength(const std::uint8_t* cdb, std::size_t cdbLength, std::size_t room) {
  // Bit 0 of byte 1 asks for vital product data, which this answer does not cover. Fewer than 6
  // command bytes gives 0.
  if (cdbLength < 6 || cdb[0] != 0x12 || (cdb[1] & 0x01) != 0) return 0;
  // The allocation length is big-endian in bytes 3 and 4: 0x00, 0x24 asks for 36 and gets 36 when
  // room is 96; 0x01, 0x00 asks for 256 and is capped at 56.
  const std::size_t allocation = static_cast<std::size_t>(cdb[3]) << 8 | cdb[4];
  return std::min({allocation, room, kSimInquirySize});
}
