// The pass-through drive inquiry: the request block byte for byte, what it
// hands back for each kind of answer, and its failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "device/ScsiPassThrough.h"
#include "linux/SgIo.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// A volume port that keeps the block it was sent and answers with a script.
class CScriptedVolumes : public IVolumes {
 public:
  // Tests CScsiPassThrough's drive inquiry against a scripted volume port, and separately through
  // the Linux SG_IO path and the simulated volumes. CScriptedVolumes records the letter it is
  // asked to open and can fail the open. Its CScriptedHandle keeps the block it is sent, can fail
  // the control call, and otherwise writes a scripted answer into the block's data area. Buffers
  // fills the three output buffers with '#' so a test can see whether the inquiry wrote to them.
  std::vector<VolumeInfo> List() override { return {}; }
  std::optional<DiskSpace> GetDiskSpace(char) override { return std::nullopt; }
  std::unique_ptr<IVolumeHandle> OpenVolume(char letter, int& lastError) override;

  char openedLetter = 0;
  bool openFails = false;
  bool controlFails = false;
  std::vector<std::uint8_t> sent;
  std::vector<std::uint8_t> answer;   // written into the data area
};

class CScriptedHandle : public IVolumeHandle {
 public:
  explicit CScriptedHandle(CScriptedVolumes& port) : port_(port) {}
  bool ScsiPassThrough(std::uint8_t* block, std::size_t size, int& lastError) override {
    port_.sent.assign(block, block + size);
    if (port_.controlFails) {
      // The scripted error code must show up in the printed message.
      lastError = 1117;
      return false;
    }
    // The answer goes into the data area at offset 66, at most the 56 bytes the request asks for.
    if (!port_.answer.empty()) std::memcpy(block + 66, port_.answer.data(), std::min<std::size_t>(port_.answer.size(), 56));
    return true;
  }

 private:
  CScriptedVolumes& port_;
};

std::unique_ptr<IVolumeHandle> CScriptedVolumes::OpenVolume(char letter, int& lastError) {
  openedLetter = letter;
  if (openFails) {
    lastError = 2;
    return nullptr;
  }
  return std::make_unique<CScriptedHandle>(*this);
}

struct Buffers {
  // Each buffer is one byte longer than its text, for the terminator: 8 vendor, 16 product and 20
  // area characters.
  char vendor[9];
  char product[17];
  char area[21];
  Buffers() {
    std::memset(vendor, '#', sizeof vendor);
    std::memset(product, '#', sizeof product);
    std::memset(area, '#', sizeof area);
  }
  bool Untouched() const {
    auto all = [](const char* p, std::size_t n) { return std::all_of(p, p + n, [](char c) { return c == '#'; }); };
    return all(vendor, sizeof vendor) && all(product, sizeof product) && all(area, sizeof area);
  }
};

TEST(ScsiPassThrough, TheRequestBlockFieldByField) {
  CScriptedVolumes port;
  Buffers b;
  ASSERT_TRUE(CScsiPassThrough(port).InquireDrive("E:\\", b.vendor, b.product, b.area));
  // The block is 124 bytes: a 48-byte header, 18 sense bytes from 48 to 65, then 56 data bytes
  // from 66 to 121; every byte not listed must be zero.
  ASSERT_EQ(port.sent.size(), 124u);
  std::vector<std::uint8_t> expected(124, 0);
  // The command block starts with the INQUIRY opcode 0x12, and its allocation length 0x38 is the
  // same 56 as DataTransferLength.
  const std::pair<std::size_t, std::vector<std::uint8_t>> fields[] = {
      {0, {44, 0}},                                   // Length
      {6, {6}},                                       // CdbLength
      {7, {18}},                                      // SenseInfoLength
      {8, {1}},                                       // DataIn
      {12, {56, 0, 0, 0}},                            // DataTransferLength
      {16, {20, 0, 0, 0}},                            // TimeOutValue
      {20, {66, 0, 0, 0}},                            // DataBufferOffset
      {24, {48, 0, 0, 0}},                            // SenseInfoOffset
      {28, {0x12, 0x20, 0xCD, 0x00, 0x38, 0x00}},     // Cdb, then ten zeros
      {44, {124, 0, 0, 0}},                           // the block length
  };
  for (const auto& [offset, bytes] : fields) std::copy(bytes.begin(), bytes.end(), expected.begin() + offset);
  EXPECT_EQ(port.sent, expected);
}

// The same block, as the Linux backend turns it into SG_IO.
TEST(ScsiPassThrough, TheBlockThroughTheLinuxSeam) {
  std::vector<std::uint8_t> block = BuildInquiryBlock();
  sg_io_hdr_t sent{};
  std::vector<std::uint8_t> cdb;
  int lastError = 0;
  // The lambda receives the SG_IO header the backend builds, records it and its command bytes, and
  // acts as the device by filling the data area and setting a status.
  ASSERT_TRUE(SendPassThrough(-1, block.data(), block.size(),
                              [&](int, sg_io_hdr_t& header) {
                                sent = header;
                                cdb.assign(header.cmdp, header.cmdp + header.cmd_len);
                                std::memcpy(header.dxferp, "\0\0\0\0\0\0\0\0Belmora ", 16);
                                header.status = 0x02;
                                header.sb_len_wr = 18;
                                return 0;
                              },
                              lastError));
  EXPECT_EQ(sent.interface_id, 'S');
  EXPECT_EQ(sent.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(cdb, (std::vector<std::uint8_t>{0x12, 0x20, 0xCD, 0x00, 0x38, 0x00}));
  EXPECT_EQ(sent.dxfer_len, 56u);
  // The data and sense pointers point into the block itself at its data and sense offsets, so the
  // answer lands in the same places as in the block layout above.
  EXPECT_EQ(sent.dxferp, block.data() + 66);
  EXPECT_EQ(sent.sbp, block.data() + 48);
  EXPECT_EQ(sent.mx_sb_len, 18);
  // TimeOutValue 20 in the block becomes 20000 milliseconds in the header.
  EXPECT_EQ(sent.timeout, 20000u);
  EXPECT_EQ(block[2], 0x02) << "the SCSI status comes back in the header";
  EXPECT_EQ(std::memcmp(&block[66 + 8], "Belmora ", 8), 0);
}

TEST(ScsiPassThrough, WhatEachAnswerGives) {
  // Builds a 56-byte inquiry answer with the vendor at 8, the product at 16 and the area text at
  // 36, the offsets the inquiry reads from.
  auto answer = [](const std::string& vendor, const std::string& product, const std::string& area) {
    std::vector<std::uint8_t> data(56, 0);
    std::memcpy(&data[8], vendor.data(), vendor.size());
    std::memcpy(&data[16], product.data(), product.size());
    std::memcpy(&data[36], area.data(), area.size());
    return data;
  };
  struct {
    const char* what;
    std::vector<std::uint8_t> data;
    const char* vendor;
    const char* product;
    const char* area;
  } cases[] = {
      {"the maker's player", answer("Corvan  ", "A20             ", "0123456789abcdefghij"), "Corvan  ",
       "A20             ", "0123456789abcdefghij"},
      {"a stick of another maker", answer("SanStik ", "Cruzer Blade    ", ""), "SanStik ", "Cruzer Blade    ", ""},
      {"a device that rejected the command", std::vector<std::uint8_t>(56, 0), "", "", ""},
  };
  // The all-zero answer still counts as success and yields three empty texts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CScriptedVolumes port;
    port.answer = c.data;
    Buffers b;
    ASSERT_TRUE(CScsiPassThrough(port).InquireDrive("e:\\", b.vendor, b.product, b.area));
    EXPECT_EQ(port.openedLetter, 'e') << "the root's letter as given";
    EXPECT_STREQ(b.vendor, c.vendor);
    EXPECT_STREQ(b.product, c.product);
    EXPECT_STREQ(b.area, c.area);
  }
}

TEST(ScsiPassThrough, FailuresLeaveTheBuffersAlone) {
  struct {
    bool openFails, controlFails;
    const char* printed;
  } cases[] = {
      {true, false, ""},
      {false, true, "error sending IOCTL (1117)\n"},
  };
  // A failed open prints nothing and a failed control call prints the error code; in neither case
  // is any output buffer written.
  for (const auto& c : cases) {
    CScriptedVolumes port;
    port.openFails = c.openFails;
    port.controlFails = c.controlFails;
    Buffers b;
    CaptureStdout();
    EXPECT_FALSE(CScsiPassThrough(port).InquireDrive("E:\\", b.vendor, b.product, b.area));
    EXPECT_EQ(GetCapturedStdout(), c.printed);
    EXPECT_TRUE(b.Untouched());
  }
  // Buffers too small for their texts are never written.
  CScriptedVolumes port;
  // An 8-byte vendor buffer has no room for 8 characters and a terminator, so the call refuses,
  // and so does an empty root.
  char small[8];
  Buffers b;
  EXPECT_FALSE(CScsiPassThrough(port).InquireDrive("E:\\", small, b.product, b.area));
  EXPECT_FALSE(CScsiPassThrough(port).InquireDrive("", b.vendor, b.product, b.area));
  EXPECT_TRUE(b.Untouched());
}

// Over the simulated volumes: the world's texts, padded, and the world's faults.
TEST(ScsiPassThrough, OnTheSimulatedVolumes) {
  // Volume p answers with short texts; volume q has the ioctl-fails fault, which the simulation
  // reports as error 31.
  auto world = ParseWorld(R"({"volumes": [
      {"id": "p", "letter": "E", "folder": "/tmp", "inquiry": {"vendor": "Corvan", "product": "A20"}},
      {"id": "q", "letter": "F", "folder": "/tmp", "inquiry": {"vendor": "Corvan"}, "faults": ["ioctl-fails"]}]})",
                          "/tmp/w.json");
  auto board = std::make_shared<CSimDeviceBoard>(*world);
  auto volumes = CreateSimVolumes(*world, board);
  CScsiPassThrough inquiry(*volumes);
  Buffers b;
  ASSERT_TRUE(inquiry.InquireDrive("e:\\", b.vendor, b.product, b.area));
  // Short texts come back padded with spaces to the full 8 and 16 characters.
  EXPECT_STREQ(b.vendor, "Corvan  ");
  EXPECT_STREQ(b.product, "A20             ");

  Buffers f;
  CaptureStdout();
  EXPECT_FALSE(inquiry.InquireDrive("F:\\", f.vendor, f.product, f.area));
  EXPECT_EQ(GetCapturedStdout(), "error sending IOCTL (31)\n");
  board->SetPlugged("p", false);
  // Once p is unplugged the inquiry fails and the buffers stay untouched.
  EXPECT_FALSE(inquiry.InquireDrive("E:\\", f.vendor, f.product, f.area));
  EXPECT_TRUE(f.Untouched());
}

}  // namespace
