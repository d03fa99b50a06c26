// A picked package's "firmware.inf" against the player, as a pure function:
// canned INF text and player files in; the verdict, the question and the
// record out.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/InfFile.h"
#include "catalogue/LocalPackageDecision.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"

namespace {

// One package INF covering four players. The A20 is matched through a property file, the K50
// through a binary file, the J40 through a region question, and the Z30 through its extra info.
const char* const kInf = R"([Corvan_A20]
PRODUCT_IMAGE_URL = http://w/images/a20.gif
ISPMC = yes
SET_PROPERTY_FILE_POSITION = /SYSTEM/version.inf
SET_PROPERTY_SECTION = A20_SYSTEM

[Corvan_A20_ENG_UMS_EU]
SET_MODEL_NAME = Corvan A20 (1 GB)
FIRMWARE_VERSION = 1.12
FIRMWARE_LANGUAGE = ENG
FIRMWARE_MODE = UMS
FIRMWARE_TUNER = EU
REQUIRE_BURNKEY_UNTIL = 1.06

[Corvan_K50]
SET_PROPERTY_FILE_POSITION = /SYSTEM/k50.bin

[Corvan_K50_ENG_MT]
FIRMWARE_VERSION = 2.00
FIRMWARE_LANGUAGE = ENG
FIRMWARE_MODE = MT

[Corvan_K50_FRE_MT]
FIRMWARE_VERSION = 2.00
FIRMWARE_LANGUAGE = FRE
FIRMWARE_MODE = MT

[Corvan_J40]
DISTINCT_REIGION = Yes

[Corvan_J40_FRE]
FIRMWARE_VERSION = 0.0

[Corvan_Z30]

[Corvan_Z30_EU]
FIRMWARE_VERSION = 3.00
)";

// The A20 property file. Mode and tuner are fixed at UMS and EU, so only the version and the
// language vary between cases.
std::string Property(const std::string& version, const std::string& language = "ENG") {
  return "[A20_SYSTEM]\r\nVERSION = " + version + "\r\nLANGUAGE = " + language + "\r\nMODE = UMS\r\nTUNER = EU\r\n";
}

// Has the same layout as the K50 file in DecideUpdateTest: the text comes after 585 zero bytes and
// is followed by 32 more.
std::string K50File(const std::string& text) { return std::string(585, '\0') + text + std::string(32, '\0'); }

struct Case {
  const char* what;
  DeviceKind kind;
  std::string key;
  std::map<std::string, std::string> files;   // by full player path
  std::optional<std::string> answer;
  std::string extraInfo;
  LocalPackageOutcome outcome;
  int warningOrQuestion;   // Refuse: the warning; Ask: the question
  std::string section;     // Accept: infSectionName
  // Rows expect a newer package unless they override this to same or older.
  VersionVerdict verdict = kVersionNewer;
};

// When given, asked collects every path the decision tries to read. The drive defaults to "E:",
// which is joined to the INF's file positions.
LocalPackageVerdict Evaluate(const Case& c, std::vector<std::string>* asked = nullptr, const std::string& drive = "E:") {
  CInfFile inf;
  inf.caseSensitive = 0;
  inf.LoadText(kInf);
  DecisionRecord record;
  record.deviceKind = c.kind;
  record.deviceKey = c.key;
  record.extraInfo = c.extraInfo;
  DecisionInput input;
  input.drivePath = drive;
  input.regionAnswer = c.answer;
  // Captures the case by reference; the reader is only called inside EvaluateLocalPackage, while c
  // still exists. An offset equal to the file size gives an empty string, and only unknown paths
  // or offsets beyond the end give nullopt.
  input.readPlayerFile = [&c, asked](const std::string& path, std::uint64_t offset,
                                     std::size_t length) -> std::optional<std::string> {
    if (asked) asked->push_back(path);
    const auto file = c.files.find(path);
    if (file == c.files.end() || offset > file->second.size()) return std::nullopt;
    return file->second.substr(offset, length);
  };
  return EvaluateLocalPackage(inf, record, input);
}

TEST(LocalPackageDecisionTest, PackagesAgainstPlayers) {
  // Full player paths: the drive "E:" followed by the INF's file position, written with
  // backslashes.
  const std::string prop = "E:\\SYSTEM\\version.inf", k50 = "E:\\SYSTEM\\k50.bin";
  const Case cases[] = {
      {"newer for the player", kMassStoragePlayer, "Corvan_A20", {{prop, Property("1.05")}}, {}, "",
       LocalPackageOutcome::Accept, 0, "Corvan_A20_ENG_UMS_EU"},
      {"the same version", kMassStoragePlayer, "Corvan_A20", {{prop, Property("1.12")}}, {}, "",
       LocalPackageOutcome::Accept, 0, "Corvan_A20_ENG_UMS_EU", kVersionSame},
      {"older than the player's", kMassStoragePlayer, "Corvan_A20", {{prop, Property("1.20")}}, {}, "",
       LocalPackageOutcome::Accept, 0, "Corvan_A20_ENG_UMS_EU", kVersionOlder},
      {"property file without its section", kMassStoragePlayer, "Corvan_A20",
       {{prop, "[OTHER]\r\nVERSION = 1.05\r\n"}}, {}, "", LocalPackageOutcome::Refuse, IDS_NO_UPDATE_INFO, ""},
      {"another language", kMassStoragePlayer, "Corvan_A20", {{prop, Property("1.05", "KOR")}}, {}, "",
       LocalPackageOutcome::Refuse, IDS_NO_UPDATE_INFO, ""},
      {"a player the package is not for", kMassStoragePlayer, "Corvan_B90", {}, {}, "",
       LocalPackageOutcome::Refuse, IDS_SELECT_VALID_FIRMWARE, ""},
      {"K50 without language: the question", kMassStoragePlayer, "Corvan_K50", {{k50, K50File("1.00")}}, {}, "",
       LocalPackageOutcome::Ask, IDD_K50_REGION, ""},
      {"K50, USA", kMassStoragePlayer, "Corvan_K50", {{k50, K50File("1.00")}}, "ENG", "",
       LocalPackageOutcome::Accept, 0, "Corvan_K50_ENG_MT"},
      {"K50, Europe", kMassStoragePlayer, "Corvan_K50", {{k50, K50File("1.00")}}, "FRE", "",
       LocalPackageOutcome::Accept, 0, "Corvan_K50_FRE_MT"},
      {"K50 whose file names language and mode", kMassStoragePlayer, "Corvan_K50", {{k50, K50File("1.00-FRE-MT")}},
       {}, "", LocalPackageOutcome::Accept, 0, "Corvan_K50_FRE_MT"},
      {"MTP player by its region", kMtpPlayer, "Corvan_Z30", {}, {}, "EU", LocalPackageOutcome::Accept, 0,
       "Corvan_Z30_EU"},
      {"MTP player without a region", kMtpPlayer, "Corvan_Z30", {}, {}, "", LocalPackageOutcome::Refuse,
       IDS_NO_UPDATE_INFO, ""},
      {"region by question, version 0.0", kMtpPlayer, "Corvan_J40", {}, "FRE", "JP", LocalPackageOutcome::Accept, 0,
       "Corvan_J40_FRE", kVersionSame},
      {"region question first", kMtpPlayer, "Corvan_J40", {}, {}, "JP", LocalPackageOutcome::Ask, IDD_J40_REGION,
       ""},
  };
  for (const Case& c : cases) {
    const LocalPackageVerdict v = Evaluate(c);
    EXPECT_EQ(v.outcome, c.outcome) << c.what;
    // Ask rows keep their dialog id in the same column as the warnings, so that column is compared
    // with question or with warningId depending on the outcome.
    const int told = c.outcome == LocalPackageOutcome::Ask ? v.question : v.warningId;
    EXPECT_EQ(told, c.warningOrQuestion) << c.what;
    // Only accepted packages have a section and verdict to check.
    if (c.outcome != LocalPackageOutcome::Accept) continue;
    EXPECT_EQ(v.record.infSectionName, c.section) << c.what;
    EXPECT_EQ(v.record.versionVerdict, c.verdict) << c.what;
  }
}

TEST(LocalPackageDecisionTest, AcceptedPackageFillsTheRecord) {
  const Case c{"", kMassStoragePlayer, "Corvan_A20", {{"E:\\SYSTEM\\version.inf", Property("1.05")}}, {}, "",
               LocalPackageOutcome::Accept, 0, ""};
  const LocalPackageVerdict v = Evaluate(c);
  ASSERT_EQ(v.outcome, LocalPackageOutcome::Accept);
  EXPECT_EQ(v.record.newVersion, "1.12");
  EXPECT_EQ(v.record.currentVersion, "1.05");
  EXPECT_EQ(v.record.modelName, "Corvan A20 (1 GB)");
  EXPECT_EQ(v.record.burnKeyRequired, 1);   // 1.05 is older than 1.06
  EXPECT_EQ(v.record.isPmc, 1);
  EXPECT_EQ(v.productImageUrl, "http://w/images/a20.gif");
}

// Without a drive the package's file position names no player file: nothing
// of the computer's own is read, and the package cannot be matched.
TEST(LocalPackageDecisionTest, NoDriveNoPlayerFile) {
  // The file is keyed without a drive. The test still expects no read at all and a refusal with
  // IDS_NO_UPDATE_INFO.
  const Case c{"", kMassStoragePlayer, "Corvan_A20", {{"\\SYSTEM\\version.inf", Property("1.05")}}, {}, "",
               LocalPackageOutcome::Refuse, 0, ""};
  std::vector<std::string> asked;
  const LocalPackageVerdict v = Evaluate(c, &asked, "");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(v.outcome, LocalPackageOutcome::Refuse);
  EXPECT_EQ(v.warningId, IDS_NO_UPDATE_INFO);
}

}  // namespace
