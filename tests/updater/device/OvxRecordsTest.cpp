// The library's records and answers, against a scripted driver that records
// every call: the bytes of the request, the answer rule, the removal event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "LegacyTestSupport.h"
#include "device/OvxLibrary.h"
#include "device/OvxRecords.h"
#include "platform/DeviceEvent.h"

namespace {

// Scripts the driver behind the Ovx library so each test can see exactly what the library sends
// and how it treats the answers. CScriptedIo lists and opens paths from the Script, and each open
// yields a numbered CScriptedHandle that logs its open, every control call and its close. Command
// calls copy the request into the Script and answer with its response, while removal-event calls
// store the event value. The OvxRecords fixture binds this IO to the library and opens a device
// before each test, so tests only adjust the Script and call Ovx functions.
struct Script {
  std::mutex mutex;
  std::vector<std::string> interfaces;
  std::vector<std::string> openable;   // paths that open
  // The answer to every command record.
  bool ok = true;
  // How many response bytes the driver claims to return; anything short of the full response makes
  // the library ignore the answer.
  std::size_t returned = kOvxResponseSize;
  std::array<std::uint8_t, kOvxResponseSize> response{};
  // What happened, in order: "open <n>", "close <n>", "<code hex> <n>".
  std::vector<std::string> log;
  std::vector<std::uint8_t> lastRequest;
  std::uint32_t lastEventValue = 0;
  int handles = 0;

  void Log(const std::string& line) {
    std::lock_guard lock(mutex);
    log.push_back(line);
  }
};

class CScriptedHandle : public IDeviceHandle {
 public:
  CScriptedHandle(Script& s, int n) : s_(s), n_(n) { s_.Log("open " + std::to_string(n_)); }
  ~CScriptedHandle() override { s_.Log("close " + std::to_string(n_)); }

  bool Control(std::uint32_t code, const void* in, std::size_t inSize, void* out, std::size_t outSize,
               std::size_t& returned) override {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", code);
    s_.Log(std::string(hex) + " " + std::to_string(n_));
    std::lock_guard lock(s_.mutex);
    const auto* bytes = static_cast<const std::uint8_t*>(in);
    // Register and forget requests carry the event value in their first four bytes, kept so tests
    // can look the event up afterwards.
    if (code == kOvxRegisterRemovalCode || code == kOvxForgetRemovalCode) s_.lastEventValue = OvxGet32(bytes);
    if (code != kOvxCommandCode) return true;
    s_.lastRequest.assign(bytes, bytes + inSize);
    returned = std::min(s_.returned, outSize);
    std::memcpy(out, s_.response.data(), returned);
    return s_.ok;
  }
  bool Read(void*, std::size_t, std::size_t& done) override { return done = 0, false; }
  bool Write(const void*, std::size_t, std::size_t& done) override { return done = 0, false; }

 private:
  Script& s_;
  int n_;
};

class CScriptedIo : public IDeviceIo {
 public:
  explicit CScriptedIo(Script& s) : s_(s) {}
  std::vector<std::string> ListInterfaces(const std::string&) override { return s_.interfaces; }
  std::unique_ptr<IDeviceHandle> Open(const std::string& path) override {
    if (std::find(s_.openable.begin(), s_.openable.end(), path) == s_.openable.end()) return nullptr;
    return std::make_unique<CScriptedHandle>(s_, ++s_.handles);
  }

 private:
  Script& s_;
};

class OvxRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    script_.interfaces = {"\\\\?\\usb#scripted"};
    script_.openable = script_.interfaces;
    // A status of 1 in the first four response bytes is what makes an answer count.
    OvxPut32(script_.response.data(), 1);
    OvxBindDeviceIo(&io_);
    ASSERT_EQ(Ovx_OpenDevice(), 1);
  }
  void TearDown() override { OvxBindDeviceIo(nullptr); }

  // Declaration order matters: the trace file needs the temp folder, and io_ holds a reference to
  // script_, so each comes after what it uses and is destroyed before it.
  testutil::TempDir temp_;
  legacytest::ScopedTraceFile trace_{temp_.path()};
  Script script_;
  CScriptedIo io_{script_};
};

std::vector<std::uint8_t> Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
std::vector<std::uint8_t> Text(const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s)); }

}  // namespace

TEST_F(OvxRecords, RequestsCarryTheirFieldsAtTheirOffsetsAndNothingElse) {
  std::uint8_t fat[528] = {};
  fat[0] = 0xA1;
  fat[527] = 0xA2;
  static const std::uint8_t descriptor[3] = {0xD1, 0xD2, 0xD3};
  std::uint8_t area[256];
  std::uint32_t length = sizeof area;
  struct Case {
    const char* what;
    std::function<void()> call;
    std::map<std::size_t, std::vector<std::uint8_t>> fields;
  };
  // Field 0 is the command number and 4 the drive. A path sits in a 1024-byte area from 8, so a
  // trailing value lands at 1032. Descriptor data fills 12 to 267 before its length at 268, and a
  // 528-byte FAT sector spans 8 to 535.
  const Case cases[] = {
      {"Open", [] { Ovx_Open(2, "\\A\\B.TXT", 7); },
       {{0, Le32(3)}, {4, Le32(2)}, {8, Text("\\A\\B.TXT")}, {1032, Le32(7)}}},
      {"Create", [] { Ovx_Create(1, "X", 0x40); }, {{0, Le32(4)}, {4, Le32(1)}, {8, Text("X")}, {1032, Le32(0x40)}}},
      {"GetDescriptor", [&] { Ovx_GetDescriptor(3, 9, area, &length); }, {{0, Le32(0)}, {4, Le32(3)}, {8, Le32(9)}}},
      {"SetDescriptor", [] { Ovx_SetDescriptor(5, 1, descriptor, 3); },
       {{0, Le32(1)}, {4, Le32(5)}, {8, Le32(1)}, {12, {0xD1, 0xD2, 0xD3}}, {268, Le32(3)}}},
      {"ReadFatSector", [&] { Ovx_ReadFatSector(11, area, 12, 13); },
       {{0, Le32(22)}, {4, Le32(11)}, {8, Le32(12)}, {12, Le32(13)}}},
      {"WriteFat", [&] { Ovx_WriteFat(9, fat); }, {{0, Le32(24)}, {4, Le32(9)}, {8, {0xA1}}, {535, {0xA2}}}},
      {"StartUpdate", [] { Ovx_StartUpdate(); }, {{0, Le32(19)}}},
      {"RemoveDir", [] { Ovx_RemoveDir(0, "D"); }, {{0, Le32(15)}, {8, Text("D")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    // Every byte not named in the case must be zero, so a stray write anywhere in the record fails
    // the comparison.
    std::vector<std::uint8_t> expected(kOvxRequestSize, 0);
    for (const auto& [offset, bytes] : c.fields) std::copy(bytes.begin(), bytes.end(), expected.begin() + offset);
    EXPECT_EQ(script_.lastRequest, expected);
  }
}

TEST_F(OvxRecords, OnlyAFullAnswerWithAStatusCounts) {
  // The drive count of 42 sits right after the status. It is only reported when the call
  // succeeded, all 264 bytes came back and the status is 1.
  OvxPut32(script_.response.data() + 4, 42);
  struct Case {
    bool ok;
    std::size_t returned;
    std::uint32_t status;
    std::uint32_t drives;
  };
  for (const Case& c : {Case{true, 264, 1, 42}, Case{false, 264, 1, 0}, Case{true, 263, 1, 0}, Case{true, 264, 0, 0}}) {
    script_.ok = c.ok;
    script_.returned = c.returned;
    OvxPut32(script_.response.data(), c.status);
    EXPECT_EQ(Ovx_NumDrives(), c.drives) << c.ok << " " << c.returned << " " << c.status;
  }
}

TEST_F(OvxRecords, RefusedArgumentsNeverReachTheDriver) {
  // 1024 characters leave no room for a terminator in the 1024-byte path area, while 1023 do.
  const std::string longPath(1024, 'a');   // no room left for the NUL
  std::uint8_t data[257] = {};
  const std::size_t before = script_.log.size();
  EXPECT_EQ(Ovx_SetDescriptor(0, 0, data, 257), 0);
  EXPECT_EQ(Ovx_Open(0, longPath.c_str(), 0), 0);
  EXPECT_EQ(Ovx_MakeDir(0, nullptr), 0);
  EXPECT_EQ(Ovx_GetDescriptor(0, 0, nullptr, nullptr), 0);
  // The log is unchanged, so none of the refused calls made a control request.
  EXPECT_EQ(script_.log.size(), before);
  EXPECT_EQ(Ovx_Open(0, longPath.substr(1).c_str(), 0), 1);   // 1023 characters fit
}

TEST_F(OvxRecords, ADescriptorLengthBeyondTheDataAreaCopiesOnlyTheArea) {
  OvxPut32(script_.response.data() + kOvxRespDescriptorLength, 1000);
  std::vector<std::uint8_t> buffer(300, 0xEE);
  std::uint32_t length = 300;
  ASSERT_EQ(Ovx_GetDescriptor(0, 0, buffer.data(), &length), 1);
  // The reported length is the driver's 1000, but only the 256-byte data area is copied: byte 255
  // is written, byte 256 keeps 0xEE.
  EXPECT_EQ(length, 1000u);
  EXPECT_EQ(buffer[255], 0);
  EXPECT_EQ(buffer[256], 0xEE);
}

// Reopening a numbered device tells the driver to forget the old event on the
// primary handle while that handle is still open, and registers the new one.
TEST_F(OvxRecords, NumberedDeviceRegistersAndForgetsItsRemovalEvent) {
  script_.interfaces.clear();
  // With no interfaces listed, the open falls through to the numbered device path, the only one
  // that opens.
  script_.openable = {"\\\\.\\OVXFTR3"};
  ASSERT_EQ(Ovx_OpenDevice(), 1);
  ASSERT_EQ(OvxConnectionKind(), 2);
  const std::uint32_t first = script_.lastEventValue;
  EXPECT_NE(first, 0u);
  EXPECT_NE(FindDeviceEvent(first), nullptr);

  ASSERT_EQ(Ovx_OpenDevice(), 1);
  const auto& log = script_.log;
  // Index of a log line, or the log size when it is missing, so a missing line fails the ordering
  // checks.
  auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  // Handles 3 and 4 are the first numbered connection (1 and 2 came from SetUp).
  EXPECT_LT(at("222800 3"), at("222804 3"));
  EXPECT_LT(at("222804 3"), at("close 3"));
  // The code first sent on handle 3 is sent again on handle 5, the primary handle of the new
  // connection.
  EXPECT_NE(at("222800 5"), static_cast<long>(log.size()));
  EXPECT_NE(script_.lastEventValue, first);
  EXPECT_EQ(FindDeviceEvent(first), nullptr);   // the old event is closed
}
