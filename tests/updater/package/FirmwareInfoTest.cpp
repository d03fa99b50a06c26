// The package's "firmware.inf" against the extracted names, and the small
// text rules of the download: bare names, percentages, version display.
#include <gtest/gtest.h>

#include "catalogue/InfFile.h"
#include "update/FirmwareInfo.h"
#include "update/PackageArchive.h"
#include "update/PackageWorker.h"
#include "ZipBuilder.h"

namespace {

using Names = std::vector<std::string>;

// Loading without case sensitivity makes section lookups ignore case, which the "section names
// ignore case" row relies on.
CInfFile Inf(const std::string& text) {
  CInfFile inf;
  inf.caseSensitive = 0;
  inf.LoadText(text);
  return inf;
}

// pre_A20BOOT.MI4 contains a20boot.mi4 only when case is ignored, so it exercises containment
// matching. a20burn.mi4 is taken only for the burn-key set.
const Names kExtracted = {"firmware.inf", "pre_A20BOOT.MI4", "a20sys.mi4", "version.inf", "a20burn.mi4"};

// Each request is {section, operation, target mode, burn key, Recovery}. Burn key or Recovery puts
// a20burn.mi4 first. A mode change or cross update needs its own section and otherwise gives 148
// with an empty list. A result of 153 keeps the names matched before the first missing one.
TEST(FirmwareInfoTest, ChoosesSectionsAndBuildsTheInstallList) {
  const struct {
    const char* what;
    FirmwareInfoRequest request;
    Names extracted;
    int warning;
    Names install;
  } cases[] = {
      {"normal update: trailing ';' ignored, names lower case as written, matched by containment",
       {"Corvan_A20_ENG_UMS_EU_1024", kFirmwareUpdate, kTargetUnchanged, 0, 0}, kExtracted, 0, {"a20boot.mi4", "a20sys.mi4", "version.inf"}},
      {"section names ignore case", {"corvan_a20_eng_ums_eu_1024", kFirmwareUpdate, kTargetUnchanged, 0, 0}, kExtracted, 0,
       {"a20boot.mi4", "a20sys.mi4", "version.inf"}},
      {"burn key takes the burn-key set", {"Corvan_A20_ENG_UMS_EU_1024", kFirmwareUpdate, kTargetUnchanged, 1, 0}, kExtracted, 0,
       {"a20burn.mi4", "a20boot.mi4", "a20sys.mi4", "version.inf"}},
      {"recovery takes the burn-key set", {"Corvan_A20_ENG_UMS_EU_1024", kFirmwareUpdate, kTargetUnchanged, 0, 1}, kExtracted, 0,
       {"a20burn.mi4", "a20boot.mi4", "a20sys.mi4", "version.inf"}},
      {"change to MSC has its section", {"Corvan_A20_ENG_UMS_EU_1024", kModeChange, kTargetMsc, 0, 1}, kExtracted, 0,
       {"a20burn.mi4", "a20boot.mi4", "a20sys.mi4", "version.inf"}},
      {"change to MTP lacks _TOMTP", {"Corvan_A20_ENG_UMS_EU_1024", kModeChange, kTargetMtp, 0, 1}, kExtracted, 148, {}},
      {"cross update lacks _CROSS", {"Corvan_A20_ENG_UMS_EU_1024", kCrossUpdate, kTargetUnchanged, 0, 0}, kExtracted, 148, {}},
      {"unknown firmware section", {"Corvan_B30", kFirmwareUpdate, kTargetUnchanged, 0, 0}, kExtracted, 148, {}},
      {"a listed file is in no member: Error 2007, list kept up to it",
       {"Corvan_A20_ENG_UMS_EU_1024", kFirmwareUpdate, kTargetUnchanged, 0, 0}, {"firmware.inf", "a20boot.mi4", "version.inf"}, 153,
       {"a20boot.mi4"}},
  };
  // One parse serves every row; EvaluateFirmwareInfo receives it const.
  const CInfFile inf = Inf(package_test::kFirmwareInf);
  for (const auto& c : cases) {
    const FirmwareInfoResult r = EvaluateFirmwareInfo(inf, c.request, c.extracted);
    EXPECT_EQ(r.warning, c.warning) << c.what;
    EXPECT_EQ(r.installFiles, c.install) << c.what;
  }
}

// A section lacking [COPY_FILES], or a [COPY_FILES] lacking FILES, is refused with 148, just as an
// unknown section is.
TEST(FirmwareInfoTest, MissingFileSetOrFilesEntryIsRefused) {
  const FirmwareInfoRequest request{"M", kFirmwareUpdate, kTargetUnchanged, 0, 0};
  for (const char* text : {"[M]\n", "[M]\n[COPY_FILES]\nOTHER = x\n"})
    EXPECT_EQ(EvaluateFirmwareInfo(Inf(text), request, kExtracted).warning, 148) << text;
}

TEST(FirmwareInfoTest, EmptyPiecesInstallNothing) {
  // An empty piece is contained in every name: taken literally it would list a file without a name.
  const auto r = EvaluateFirmwareInfo(Inf("[M]\n[COPY_FILES]\nFILES = a20sys.mi4;; ;version.inf\n"),
                                      {"M", kFirmwareUpdate, kTargetUnchanged, 0, 0}, kExtracted);
  EXPECT_EQ(r.warning, 0);
  // The empty piece and the single-space piece are both dropped, leaving only the two real names
  // in their written order.
  EXPECT_EQ(r.installFiles, (Names{"a20sys.mi4", "version.inf"}));
}

// BareMemberName keeps what follows the last '/' or '\\', and a result of "." or ".." becomes
// empty. For example, "../.." and "a/." give "", while "..\\evil.mi4" keeps only evil.mi4.
TEST(PackageTextTest, BareNamesAndPercentages) {
  const std::pair<const char*, const char*> bare[] = {
      {"firmware.inf", "firmware.inf"}, {"pkg/sub/Readme.TXT", "Readme.TXT"}, {"pkg\\a20.mi4", "a20.mi4"},
      {"pkg/", ""}, {"../..", ""}, {"a/.", ""}, {"..\\evil.mi4", "evil.mi4"},
  };
  for (const auto& [stored, expected] : bare) EXPECT_EQ(BareMemberName(stored), expected) << stored;

  // PercentText floors position*100/length and pads a one-digit result with a leading space. For
  // example, 79 of 1000 is 7.9 and is shown as " 7 %". The 64-bit counts keep (5 GiB - 1) over 5
  // GiB at 99.
  const struct {
    std::uint64_t position, length;
    const char* text;
  } percent[] = {
      {0, 1000, " 0 %"}, {79, 1000, " 7 %"}, {100, 1000, "10 %"}, {999, 1000, "99 %"}, {1000, 1000, "100 %"},
      {(5ull << 30) - 1, 5ull << 30, "99 %"},   // byte counts above 4 GiB do not wrap
  };
  for (const auto& p : percent) EXPECT_EQ(PercentText(p.position, p.length), p.text) << p.position;
}

}  // namespace
