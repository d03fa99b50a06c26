// The ASPI drive inquiry over the simulated ASPI manager and DOS driver.
#include <gtest/gtest.h>

#include <cstring>

#include "device/AspiInquiry.h"
#include "platform/LittleEndian.h"
#include "platform/World.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Passes every call to the simulated manager and notes what was sent.
class CRecordingAspi : public IAspiManager {
 public:
  // Wraps the simulated manager built from the world, so every call reaches the same simulation
  // the inquiry would use.
  explicit CRecordingAspi(const SimWorld& world) : inner_(CreateSimAspi(world)) {}
  bool Load() override {
    ++loads;
    return inner_->Load();
  }
  void Unload() override {
    ++unloads;
    inner_->Unload();
  }
  std::uint32_t GetASPI32SupportInfo() override { return inner_->GetASPI32SupportInfo(); }
  // Notes each request as the command name from byte 0 and the adapter from byte 2, and adds
  // ":target" for anything but the adapter inquiry; for example, an execute to adapter 1, target
  // 15 is noted as "exec 1:15". Command bytes 7 and above are noted as "?".
  std::uint32_t SendASPI32Command(void* request) override {
    const auto* b = static_cast<const std::uint8_t*>(request);
    static const char* names[] = {"adapter", "type", "exec", "", "", "", "disk"};
    std::string note = std::string(b[0] < 7 ? names[b[0]] : "?") + " " + std::to_string(b[2]);
    if (b[0] != srb::SC_HA_INQUIRY) note += ":" + std::to_string(b[srb::kTarget]);
    sent.push_back(note);
    // Copies the whole execute request so its field layout can be checked after the call returns.
    if (b[0] == srb::SC_EXEC_SCSI_CMD) lastExec.assign(b, b + srb::kExecSize);
    return inner_->SendASPI32Command(request);
  }
  CHandleTable& Handles() override { return inner_->Handles(); }

  int loads = 0;
  int unloads = 0;
  std::vector<std::string> sent;
  std::vector<std::uint8_t> lastExec;

 private:
  std::unique_ptr<IAspiManager> inner_;
};

bool Sent(const CRecordingAspi& aspi, const std::string& note) {
  return std::find(aspi.sent.begin(), aspi.sent.end(), note) != aspi.sent.end();
}

// Adapter 0: a CD drive (type 5), a disk outside DOS (drive flags 0, unit 1),
// the player (unit 2, its INQUIRY pending for a while). Adapter 1: targets 15
// and 16. Drive map: C: 0x80, F: 0x81, E: 0x82.
const char* kWorld = R"({"aspi": {
    "adapters": [
      {"targets": [
        {"target": 0, "deviceType": 5, "driveFlags": 1, "int13Unit": 3, "inquiry": {"vendor": "CDROM"}},
        {"target": 1, "deviceType": 0, "driveFlags": 0, "int13Unit": 1, "inquiry": {"vendor": "Corvan", "product": "NotDos"}},
        {"target": 3, "deviceType": 0, "driveFlags": 1, "int13Unit": 2,
         "inquiry": {"vendor": "Belmora", "product": "K50"}, "pendingMs": 5}]},
      {"targets": [
        {"target": 15, "deviceType": 0, "driveFlags": 1, "int13Unit": 0, "inquiry": {"vendor": "Last"}},
        {"target": 16, "deviceType": 0, "driveFlags": 1, "int13Unit": 0, "inquiry": {"vendor": "Beyond"}}]}],
    "driveMap": {"C": 128, "F": 129, "E": 130}}})";

// Members are initialised in declaration order: the world comes first because the recording
// manager and the DOS driver are built from it, and the inquiry comes last because it refers to
// both.
struct Query {
  explicit Query(const std::string& text, std::chrono::milliseconds limit = kAspiWaitLimit)
      : world(ParseWorld(text, "/tmp/aspi.json")), aspi(*world), dos(CreateSimDosIoctl(*world)),
        inquiry(aspi, *dos, limit) {
    // The '#' fill shows afterwards whether the inquiry wrote into a buffer.
    std::memset(vendor, '#', sizeof vendor);
    std::memset(product, '#', sizeof product);
    std::memset(spare, '#', sizeof spare);
  }
  // The inquiry's messages go to standard output, so they are captured around the call for
  // comparison.
  bool Run(const char* root) {
    CaptureStdout();
    const bool found = inquiry.InquireDrive(root, vendor, product, spare);
    printed = GetCapturedStdout();
    return found;
  }
  bool VendorUntouched() const { return vendor[0] == '#' && product[0] == '#'; }

  std::shared_ptr<const SimWorld> world;
  CRecordingAspi aspi;
  std::unique_ptr<IDosIoctl> dos;
  CAspiInquiry inquiry;
  // 9 and 17 hold an 8-character vendor and a 16-character product plus a terminator, as the
  // space-padded results below show.
  char vendor[9], product[17], spare[21];
  std::string printed;
};

// E: maps to 130 (0x82) in the drive map, and target 3 on adapter 0 carries INT 13 unit 2 with
// drive flags 1, so it is the target matched. Its INQUIRY stays pending for 5 ms and must still be
// waited for.
TEST(AspiInquiry, FindsThePlayerByItsDriveLetter) {
  Query q(kWorld);
  ASSERT_TRUE(q.Run("e:\\")) << "the comparison with the root ignores case";
  EXPECT_STREQ(q.vendor, "Belmora ");
  EXPECT_STREQ(q.product, "K50             ");
  EXPECT_EQ(q.spare[0], '#') << "spare is never touched";
  EXPECT_EQ(q.printed, "");
  EXPECT_EQ(q.aspi.loads, 1);
  EXPECT_EQ(q.aspi.unloads, 1);

  // The execute request as laid out, sent with event notification.
  const auto& exec = q.aspi.lastExec;
  ASSERT_EQ(exec.size(), srb::kExecSize);
  EXPECT_EQ(exec[srb::kFlags], srb::SRB_DIR_IN | srb::SRB_EVENT_NOTIFY);
  // 57 bytes, the same as the allocation length 0x39 in byte 4 of the command.
  EXPECT_EQ(GetLe32(&exec[srb::kBufLen]), 57u);
  // Buffer and post-procedure fields hold nonzero handle values, not raw pointers, in the 32-bit
  // fields.
  EXPECT_NE(GetLe32(&exec[srb::kBufPointer]), 0u);
  EXPECT_NE(GetLe32(&exec[srb::kPostProc]), 0u);
  EXPECT_EQ(exec[srb::kSenseLen], 14);
  EXPECT_EQ(exec[srb::kCdbLen], 6);
  // A 6-byte INQUIRY: opcode 0x12 with allocation length 0x39.
  EXPECT_EQ(std::vector<std::uint8_t>(&exec[srb::kCdb], &exec[srb::kCdb] + 6),
            (std::vector<std::uint8_t>{0x12, 0x00, 0x00, 0x00, 0x39, 0x00}));
}

// X: is not in the drive map, so every target is examined and none matches. The notes show that
// the CD drive gets only a type query, target 15 is executed, and target 16 is never asked at all.
TEST(AspiInquiry, WhichTargetsAreAskedWhat) {
  Query q(kWorld);
  EXPECT_FALSE(q.Run("X:\\"));
  EXPECT_TRUE(Sent(q.aspi, "type 0:0"));
  EXPECT_FALSE(Sent(q.aspi, "disk 0:0")) << "a CD drive is skipped before any INQUIRY";
  EXPECT_FALSE(Sent(q.aspi, "exec 0:0"));
  EXPECT_TRUE(Sent(q.aspi, "exec 0:1"));
  EXPECT_TRUE(Sent(q.aspi, "exec 1:15"));
  EXPECT_FALSE(Sent(q.aspi, "type 1:16")) << "targets 0 to 15 only";
  EXPECT_EQ(q.printed, "") << "devices answered, none is that drive";
}

// F: maps to 129 (0x81), which matches target 1's unit 1, but that target's drive flags are 0, so
// it is never taken and the output buffers stay untouched.
TEST(AspiInquiry, ADiskOutsideDosAnswersButIsNeverMatched) {
  Query q(kWorld);
  EXPECT_FALSE(q.Run("F:\\")) << "F: has the unit of the disk whose drive flags are not 1";
  EXPECT_EQ(q.printed, "");
  EXPECT_TRUE(q.VendorUntouched());
}

// Each case is a different way of finding nothing, with the exact text printed for it. A world
// without "aspi" prints nothing and is loaded once but never unloaded.
TEST(AspiInquiry, MessagesWhenNothingIsThere) {
  struct {
    const char* what;
    const char* world;
    const char* printed;
  } cases[] = {
      {"no module", R"({})", ""},
      {"no adapters", R"({"aspi": {"adapters": []}})", "ASPI reports that no SCSI adapters/emulators exist!\n\n"},
      {"no direct-access device",
       R"({"aspi": {"adapters": [{"targets": [{"target": 2, "deviceType": 1}]}], "driveMap": {}}})",
       "\nNo Devices Found!\n\n"},
      {"no DOS driver to map the drives",
       R"({"aspi": {"adapters": [{"targets": [{"target": 2, "driveFlags": 1, "inquiry": {"vendor": "Corvan"}}]}]}})",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Query q(c.world);
    EXPECT_FALSE(q.Run("E:\\"));
    EXPECT_EQ(q.printed, c.printed);
    EXPECT_TRUE(q.VendorUntouched());
    EXPECT_EQ(q.aspi.loads, 1);
    // Load is attempted in every case, but Unload is only expected for worlds that have an "aspi"
    // section.
    EXPECT_EQ(q.aspi.unloads, q.world->raw.contains("aspi") ? 1 : 0) << "unloaded when it was loaded";
  }
}

// The device stays pending for 600000 ms, but the limit is 50 ms, so the request is abandoned and
// the device counts as not found.
TEST(AspiInquiry, ARequestThatNeverCompletesIsGivenUp) {
  // All-zero INQUIRY data: the device only stays pending.
  Query q(R"({"aspi": {"adapters": [{"targets": [{"target": 0, "driveFlags": 1, "pendingMs": 600000}]}],
                        "driveMap": {"E": 128}}})",
          std::chrono::milliseconds(50));
  EXPECT_FALSE(q.Run("E:\\"));
  EXPECT_EQ(q.printed, "\nNo Devices Found!\n\n");
}

// Drives are numbered from 1, so 5 is E: and gives 0x82, and 3 is C: and gives 0x80. Unmapped
// drives (D: and Z:), drive 0 and drive 27 give 0.
TEST(AspiInquiry, Int13UnitsFromTheDosDriver) {
  Query q(kWorld);
  EXPECT_EQ(q.inquiry.GetInt13Unit(5), 0x82);
  EXPECT_EQ(q.inquiry.GetInt13Unit(3), 0x80);
  for (int drive : {0, 4, 26, 27}) EXPECT_EQ(q.inquiry.GetInt13Unit(drive), 0) << drive;

  // An "aspi" section without a drive map leaves no DOS driver, so every lookup gives 0.
  Query none(R"({"aspi": {}})");
  EXPECT_EQ(none.inquiry.GetInt13Unit(5), 0) << "no driver";
}

// A driver that takes the call and does nothing: the preset carry stays, so no unit.
class CIdleDosDriver : public IDosIoctl {
 public:
  // The handle's Control reports success but writes nothing to the output.
  std::unique_ptr<IDosDriverHandle> Open() override { return std::make_unique<CIdle>(); }
  CHandleTable& Handles() override { return handles_; }

 private:
  struct CIdle : IDosDriverHandle {
    bool Control(std::uint32_t, void*, std::size_t) override { return true; }
  };
  CHandleTable handles_;
};

// Because the idle driver never clears the carry, the lookup must give 0; an inquiry that did not
// preset the carry would read an untouched result as a unit.
TEST(AspiInquiry, CarryIsPresetBeforeTheCall) {
  auto world = ParseWorld("{}", "/tmp/w.json");
  CRecordingAspi aspi(*world);
  CIdleDosDriver dos;
  EXPECT_EQ(CAspiInquiry(aspi, dos).GetInt13Unit(5), 0);
}

// ExecuteScsi is called directly here, outside InquireDrive's own load and unload, so the test
// loads and unloads the manager itself.
TEST(AspiInquiry, ExecuteRequestFlagsAndCommandLengths) {
  Query q(kWorld);
  ASSERT_TRUE(q.aspi.Load());
  std::uint8_t data[512] = {};
  const std::uint8_t write10[10] = {0x2A};
  // 0x2A is in group 1, so its command is 10 bytes long, and a data buffer makes the direction
  // out.
  q.inquiry.ExecuteScsi(0, 3, write10, data, 512);
  EXPECT_EQ(q.aspi.lastExec[srb::kFlags], srb::SRB_DIR_OUT | srb::SRB_EVENT_NOTIFY);
  EXPECT_EQ(GetLe32(&q.aspi.lastExec[srb::kBufLen]), 512u);
  EXPECT_EQ(q.aspi.lastExec[srb::kCdbLen], 10);
  const std::uint8_t testUnitReady[6] = {0x00};
  // No data means neither direction flag is set and the buffer length is 0.
  q.inquiry.ExecuteScsi(0, 3, testUnitReady, nullptr, 0);
  EXPECT_EQ(q.aspi.lastExec[srb::kFlags], srb::SRB_EVENT_NOTIFY);
  EXPECT_EQ(GetLe32(&q.aspi.lastExec[srb::kBufLen]), 0u);
  const std::size_t sent = q.aspi.sent.size();
  // A 6-byte span for a group-1 opcode is refused with SS_INVALID_SRB before anything is sent.
  EXPECT_EQ(q.inquiry.ExecuteScsi(0, 3, std::span<const std::uint8_t>(write10, 6), data, 6), srb::SS_INVALID_SRB)
      << "a command shorter than its group's length";
  EXPECT_EQ(q.aspi.sent.size(), sent) << "nothing sent";
  q.aspi.Unload();

  // The group is the opcode's top three bits: group 5 gives opcode 0xA5 and a 12-byte command.
  const std::size_t lengths[8] = {6, 10, 10, 6, 6, 12, 6, 10};
  for (int group = 0; group < 8; ++group)
    EXPECT_EQ(CdbLengthOfGroup(static_cast<std::uint8_t>(group << 5 | 0x05)), lengths[group]) << group;
}

}  // namespace
