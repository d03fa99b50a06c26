// The update decision as a pure function: canned catalogues, canned player
// files and answers in; the record, the question, the warning and the side
// files out. No window, no server.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "catalogue/CatalogueDecision.h"
#include "catalogue/InfFile.h"
#include "catalogue/SideFiles.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"

namespace {

// Every "@WEB@" in a catalogue is replaced by this base, so the expected addresses in these tests
// are built as kWeb plus a path.
const std::string kWeb = "http://w";

// An argument that contains a newline is taken as INF text itself; anything else names a fixture
// file under the source tree. This lets short inline catalogues and larger fixtures share one
// entry point.
CInfFile Catalogue(const std::string& fixtureOrText) {
  std::string text = fixtureOrText.find('\n') != std::string::npos
                         ? fixtureOrText
                         : testutil::ReadFile(std::string(CORVAN_SOURCE_DIR) + "/tests/updater/decision/fixtures/" +
                                              fixtureOrText);
  // The search restarts from the beginning after each replacement, and the loop still ends because
  // kWeb itself contains no "@WEB@".
  for (auto at = text.find("@WEB@"); at != std::string::npos; at = text.find("@WEB@")) text.replace(at, 5, kWeb);
  CInfFile inf;
  // Set before LoadText so that every later lookup folds ASCII case. A CInfFile is case-sensitive
  // after construction, as InfFileTest checks.
  inf.caseSensitive = 0;
  inf.LoadText(text);
  return inf;
}

// Places the version text at offset 585, between runs of zero bytes. For example, "1.25-KOR-MT"
// gives 585 + 11 + 32 = 628 bytes.
std::string K50FirmwareFile(const std::string& version) {
  std::string bytes(585, '\0');
  return bytes + version + std::string(32, '\0');
}

// A player at E: whose files are given by path.
struct Player {
  Player(DeviceKind kind, std::string key, std::map<std::string, std::string> files = {})
      : kind(kind), key(std::move(key)), files(std::move(files)) {}
  DeviceKind kind;
  std::string key;
  // Maps full player paths such as "E:\\SYSTEM\\version.inf" to their contents; any path not
  // listed here reads as missing.
  std::map<std::string, std::string> files;
  // Copied into the record. The expected section names end in it (for example "_1024"), and the
  // A30 cases change it to choose a cross update.
  std::string memorySize = "1024";
  std::string extraInfo;
  // Non-zero asks for the font build; with it set, the A20 offer is expected to point at
  // a20_fonts.zip instead of a20.zip.
  int includeFonts = 0;
};

// Takes the player by value, so a braced initializer becomes a font-requesting player in one
// expression inside the case table.
Player WithFonts(Player p) {
  p.includeFonts = 1;
  return p;
}

// How the decision is called: by the user or by recognition, and the answer to its question.
struct Call {
  Call(int userRequest = 1, bool onConnectPage = true, std::optional<std::string> answer = {},
       std::string version = "2.6.0.0")
      : userRequest(userRequest), onConnectPage(onConnectPage), answer(std::move(answer)), version(std::move(version)) {}
  // 1 means the user asked; 0 means the player was found by recognition. With onConnectPage false,
  // an MTP player is then expected to give Wait.
  int userRequest;
  bool onConnectPage;
  // Empty means the region question was never answered. An empty string means it was answered with
  // nothing, which the J40 case expects to stop with a section name ending in "_".
  std::optional<std::string> answer;
  std::string version;
};

// Builds the record from the player and the input from the call, fixing language "eng" and drive
// "E:", then runs DecideUpdate on the loaded catalogue.
Decision Decide(const std::string& catalogue, const Player& p, const Call& run = {}) {
  DecisionRecord record;
  record.deviceKind = p.kind;
  record.deviceKey = p.key;
  record.memorySize = p.memorySize;
  record.extraInfo = p.extraInfo;
  record.includeFonts = p.includeFonts;
  DecisionInput input;
  input.userRequest = run.userRequest;
  input.onConnectPage = run.onConnectPage;
  input.updaterVersion = run.version;
  input.languageCode = "eng";
  input.drivePath = "E:";
  // The lambda copies the map, so it stays usable after the Player is gone. It returns nullopt for
  // unknown paths, an empty string when the offset is at or past the end, and otherwise at most
  // length bytes.
  input.readPlayerFile = [files = p.files](const std::string& path, std::uint64_t offset,
                                           std::size_t length) -> std::optional<std::string> {
    const auto file = files.find(path);
    if (file == files.end()) return std::nullopt;
    return offset >= file->second.size() ? std::string() : file->second.substr(offset, length);
  };
  input.regionAnswer = run.answer;
  return DecideUpdate(Catalogue(catalogue), record, input);
}

// The A20 property file. VERSION carries a trailing blank that the record is expected to trim to
// "1.05". Language, mode and tuner give the section suffix ENG_UMS_EU.
const std::string kA20Properties = "[A20_SYSTEM]\r\nVERSION = 1.05 \r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = EU\r\n";

// Each row is one player run through the decision. Every row checks outcome, section, warnings and
// question; the firmware address is checked only for offers.
TEST(DecideUpdate, OutcomeSectionAndWarningByPlayer) {
  struct Case {
    const char* name;
    std::string catalogue;
    Player player;
    Call run;
    DecisionOutcome outcome;
    std::string section;    // infSectionName when offered
    std::string url;        // firmwareUrl when offered
    int warningId;
    std::string warningCode;
    // The dialog id expected when the outcome is Ask, otherwise 0.
    int question;
  } cases[] = {
      {"property file", "msc_catalogue.inf", {kMassStoragePlayer, "Corvan_A20", {{"E:\\SYSTEM\\version.inf", kA20Properties}}},
       {}, DecisionOutcome::Offer, "Corvan_A20_ENG_UMS_EU_1024", kWeb + "/fw/a20.zip", 0, "", 0},
      {"fonts", "msc_catalogue.inf",
       WithFonts({kMassStoragePlayer, "Corvan_A20", {{"E:\\SYSTEM\\version.inf", kA20Properties}}}),
       {}, DecisionOutcome::Offer, "Corvan_A20_ENG_UMS_EU_1024", kWeb + "/fw/a20_fonts.zip", 0, "", 0},
      {"property section missing", "msc_catalogue.inf",
       {kMassStoragePlayer, "Corvan_A20", {{"E:\\SYSTEM\\version.inf", "[OTHER]\r\nVERSION = 1.0\r\n"}}},
       {}, DecisionOutcome::Stop, "", "", IDS_NO_UPDATE_INFO, "Corvan_A20", 0},
      {"firmware of another tuner", "msc_catalogue.inf",
       {kMassStoragePlayer, "Corvan_A20", {{"E:\\SYSTEM\\version.inf", "[A20_SYSTEM]\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = JP\r\n"}}},
       {}, DecisionOutcome::Stop, "", "", IDS_NO_UPDATE_INFO, "Corvan_A20_ENG_UMS_JP_1024", 0},
      {"unknown player", "msc_catalogue.inf", {kMassStoragePlayer, "corvan_x1", {}}, {},
       DecisionOutcome::Stop, "", "", IDS_NOT_SUPPORTED, "corvan_x1", 0},
      {"K50 without firmware file asks", "msc_catalogue.inf", {kMassStoragePlayer, "Corvan_K50", {}}, {},
       DecisionOutcome::Ask, "", "", 0, "", IDD_K50_REGION},
      {"K50 answered Europe", "msc_catalogue.inf", {kMassStoragePlayer, "Corvan_K50", {}}, {1, true, "FRE"},
       DecisionOutcome::Offer, "Corvan_K50_FRE_MT_1.20", kWeb + "/fw/k50_fre_120.zip", 0, "", 0},
      {"K50 firmware file, step by step", "msc_catalogue.inf",
       {kMassStoragePlayer, "Corvan_K50", {{"E:\\SYSTEM\\k50main.mi4", K50FirmwareFile("1.25-KOR-MT")}}}, {},
       DecisionOutcome::Offer, "Corvan_K50_KOR_MT_1.30", kWeb + "/fw/k50_kor_130.zip", 0, "", 0},
      {"J40 asks its region", "mtp_catalogue.inf", {kMtpPlayer, "0x4102_0x1113", {}}, {},
       DecisionOutcome::Ask, "", "", 0, "", IDD_J40_REGION},
      {"J40 bought in Europe", "mtp_catalogue.inf", {kMtpPlayer, "0x4102_0x1113", {}}, {1, true, "FRE"},
       DecisionOutcome::Offer, "0x4102_0x1113_FRE", kWeb + "/fw/j40_fre.zip", 0, "", 0},
      {"J40 closed question", "mtp_catalogue.inf", {kMtpPlayer, "0x4102_0x1113", {}}, {1, true, ""},
       DecisionOutcome::Stop, "", "", IDS_NOT_SUPPORTED, "0x4102_0x1113_", 0},
      {"MTP found by recognition waits for Next", "mtp_catalogue.inf", {kMtpPlayer, "0x4102_0x1113", {}}, {0, false},
       DecisionOutcome::Wait, "", "", 0, "", 0},
      {"expired updater", "[ENV]\r\nEXPIRE_VERSION = 1.0;2.6.0.0\r\n[Corvan_R10]\r\n", {kLegacyPlayer, "Corvan_R10", {}}, {},
       DecisionOutcome::Stop, "", "", 0, "", 0},
      {"an updater without version is not expired", "[ENV]\r\nEXPIRE_VERSION = ;1.0\r\n[Corvan_R10]\r\n",
       {kLegacyPlayer, "Corvan_R10", {}}, {1, true, std::nullopt, ""}, DecisionOutcome::Stop, "", "", IDS_NO_UPDATE_INFO,
       "Corvan_R10", 0},
  };
  // All rows share the same EXPECT lines, so SCOPED_TRACE names the failing row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decision d = Decide(c.catalogue, c.player, c.run);
    EXPECT_EQ(d.outcome, c.outcome);
    EXPECT_EQ(d.record.infSectionName, c.section);
    // firmwareUrl is only part of the expectation when something is offered.
    if (c.outcome == DecisionOutcome::Offer) {
      EXPECT_EQ(d.record.firmwareUrl, c.url);
    }
    EXPECT_EQ(d.warningId, c.warningId);
    EXPECT_EQ(d.warningCode, c.warningCode);
    // The plain-warning flag must be set exactly for IDS_NOT_SUPPORTED, and clear both for
    // IDS_NO_UPDATE_INFO and for no warning.
    EXPECT_EQ(d.plainWarning, c.warningId == IDS_NOT_SUPPORTED);
    EXPECT_EQ(d.question, c.question);
  }
}

// A single A20 offer, inspected field by field, together with its side files and notice page.
TEST(DecideUpdate, OfferCarriesThePlayersFactsSideFilesAndButtons) {
  const Decision d = Decide("msc_catalogue.inf", {kMassStoragePlayer, "Corvan_A20", {{"E:\\SYSTEM\\version.inf", kA20Properties}}});
  ASSERT_EQ(d.outcome, DecisionOutcome::Offer);
  const DecisionRecord& r = d.record;
  EXPECT_EQ(r.currentVersion, "1.05");   // trimmed
  EXPECT_EQ(r.newVersion, "1.12");
  EXPECT_EQ(r.versionVerdict, 2);
  EXPECT_EQ(r.burnKeyRequired, 1);
  EXPECT_EQ(r.modelName, "Corvan A20 (1 GB)");
  EXPECT_EQ(r.supportMailUrl, "mailto:help@corvan.example");
  EXPECT_EQ(r.recoveryDisabled, 1);
  EXPECT_EQ(r.operationKind, 0);
  // Exactly one side file is expected here: a readme of kind kSideReadmeNow.
  ASSERT_EQ(d.sideFiles.size(), 1u);
  EXPECT_EQ(d.sideFiles[0].url, kWeb + "/readme/a20_pre_eng.txt");
  EXPECT_EQ(d.sideFiles[0].kind, kSideReadmeNow);
  EXPECT_EQ(d.noticePage, kWeb + "/notice.html");
}

// First checks the mode-change switches on an MTP player, then cross updates on an A30 chosen by
// memory size.
TEST(DecideUpdate, ModeChangesAndCrossPlatformUpdates) {
  const Decision z30 = Decide("mtp_catalogue.inf", {kMtpPlayer, "0x4102_0x1220", {}});
  ASSERT_EQ(z30.outcome, DecisionOutcome::Offer);
  // The Z30 has no extra info, so the expected section falls back to the catalogue's default
  // region "EU".
  EXPECT_EQ(z30.record.infSectionName, "0x4102_0x1220_EU");   // DEFAULT_EXTRAINFO
  EXPECT_EQ(z30.record.canSwitchToMsc, 1);
  EXPECT_EQ(z30.record.mscVersion, "3.01");
  EXPECT_EQ(z30.record.toMscUrl, kWeb + "/fw/z30_msc.zip");
  EXPECT_EQ(z30.record.canSwitchToPfd, 1);
  EXPECT_EQ(z30.record.canSwitchToMtp, 0);   // "pfd->..." pairs are for PFD players
  EXPECT_EQ(z30.record.operationKind, kModeChange);

  // Memory sizes are matched against a list and a range. A match turns the offer into a cross
  // update with its own archive.
  struct Case {
    const char* memory;
    int operationKind;
    std::string crossUrl;
  } cases[] = {
      {"2048", 1, kWeb + "/fw/a30_cross_burn.zip"},   // in the list
      {"9000", 1, kWeb + "/fw/a30_cross_burn.zip"},   // in the range
      {"1024", 0, ""},                                 // neither
  };
  for (const Case& c : cases) {
    // The player is rebuilt for each row, so only memorySize differs between runs.
    Player a30{kMassStoragePlayer, "Corvan_A30", {{"E:\\SYSTEM\\version.inf", "[A30_SYSTEM]\r\nLANGUAGE = ENG\r\nMODE = UMS\r\nTUNER = US\r\n"}}};
    a30.memorySize = c.memory;
    const Decision d = Decide("msc_catalogue.inf", a30);
    EXPECT_EQ(d.outcome, DecisionOutcome::Offer) << c.memory;
    EXPECT_EQ(d.record.operationKind, c.operationKind) << c.memory;
    EXPECT_EQ(d.record.crossUrl, c.crossUrl) << c.memory;
    // Target mode 2 is expected only for a cross update, and 0 otherwise; the cross button is
    // expected hidden (2) in every row.
    EXPECT_EQ(d.record.targetMode, c.operationKind == kCrossUpdate ? 2 : 0) << c.memory;
    EXPECT_EQ(d.record.crossButtonState, 2) << c.memory;   // HIDE
  }
}

TEST(DecideUpdate, ExpiryReadmeByPosition) {
  // The expiry readme base and its extension. Which address the side file gets depends on where
  // the updater version stands in EXPIRE_VERSION.
  const std::string env = "[ENV]\r\nEXPIRE_README = " + kWeb + "/readme/EXPIRED\r\nEXPIRE_README_EXT = .TXT\r\n";
  struct Case {
    const char* list;
    std::string url;
  } cases[] = {
      {"1.0.0.0; 2.6.0.0 ;3.0.0.0", kWeb + "/readme/EXPIRED"},   // a middle item: the address as it stands
      {"1.0.0.0;2.6.0.0", kWeb + "/readme/expired_eng.txt"},     // the last one: language and extension
  };
  for (const Case& c : cases) {
    // Each row's list is joined after the ENV lines, and a bare Corvan_R10 section is added so the
    // legacy player has a section.
    const Decision d = Decide(env + "EXPIRE_VERSION = " + c.list + "\r\n[Corvan_R10]\r\n", {kLegacyPlayer, "Corvan_R10", {}});
    EXPECT_EQ(d.record.updaterExpired, 1);
    ASSERT_EQ(d.sideFiles.size(), 1u);
    EXPECT_EQ(d.sideFiles[0].url, c.url);
    EXPECT_EQ(d.sideFiles[0].kind, kSideExpiryReadme);
  }
}

}  // namespace
