// Installing onto a mass-storage player: folders, the "<h>" marks, the order
// and progress of the files, and what a failed move leaves behind.
#include <algorithm>

#include "InstallHarness.h"

namespace install {
namespace {

// a.mi4 goes below a marked folder, and readme.txt sits at the root. b.mi4 uses forward slashes,
// an upper-case "<H>" and a mark on the file itself.
constexpr const char* kThreeFiles =
    "[COPY_FILES]\n"
    "a.mi4 = \\System<h>\\Boot\\a.mi4\n"
    "b.mi4 = /System<H>/b.mi4<h>\n"
    "readme.txt = \\readme.txt\n";

// Files move in list order with one bar step each, and marks hide only what they should. Existing
// files are replaced and every cache copy is moved away.
TEST_F(InstallTest, MovesFilesInListOrderWithFoldersHiddenMarksAndSteps) {
  Package(kThreeFiles, {"a.mi4", "b.mi4", "readme.txt"});
  fs::create_directories(OnPlayer("System"));   // exists already: keeps its attributes
  testutil::WriteFile(OnPlayer("readme.txt"), "old");
  // The list's letter case differs from the package's.
  ctx.installFileList = {"A.MI4", "b.mi4", "Readme.TXT"};
  Run();

  // One reset with the count 3 comes first, then one bar step per file: 1 of 3 is 33 %, 2 of 3 is
  // 66 % truncated, and 3 of 3 is 100 %. Finish 1 with "0" ends the run.
  const std::vector<Report> expected = {{"reset", 3, ""},      {"bar", 1, "33 %"},  {"bar", 2, "66 %"},
                                        {"bar", 3, "100 %"},  {"finish", 1, "0"}};
  EXPECT_EQ(sink.reports, expected);
  // The list ends up in the package's own letter case.
  EXPECT_EQ(ctx.installFileList, (std::vector<std::string>{"a.mi4", "b.mi4", "readme.txt"}));
  EXPECT_EQ(testutil::ReadFile(OnPlayer("System/Boot/a.mi4")), "data of a.mi4");
  EXPECT_EQ(testutil::ReadFile(OnPlayer("System/b.mi4")), "data of b.mi4");
  EXPECT_EQ(testutil::ReadFile(OnPlayer("readme.txt")), "data of readme.txt");   // replaced
  // System existed before the install, so its mark does not hide it. Boot carries no mark, and
  // b.mi4 is hidden by the mark after its own name.
  EXPECT_FALSE(files->IsHidden("E:\\System"));
  EXPECT_FALSE(files->IsHidden("E:\\System\\Boot"));
  EXPECT_TRUE(files->IsHidden("E:\\System\\b.mi4"));
  EXPECT_FALSE(files->IsHidden("E:\\readme.txt"));
  // Each file was moved, not copied, out of the cache.
  for (const char* name : {"a.mi4", "b.mi4", "readme.txt"}) EXPECT_FALSE(fs::exists(cache / name)) << name;
}

// A marked folder that does not exist yet is created under its plain name and hidden, while the
// folder below it is not.
TEST_F(InstallTest, NewMarkedFolderIsCreatedWithoutTheMarkAndHidden) {
  Package("[COPY_FILES]\na.mi4 = \\Data<h>\\Inner\\a.mi4\n", {"a.mi4"});
  ctx.installFileList = {"a.mi4"};
  Run();
  EXPECT_TRUE(fs::is_directory(OnPlayer("Data/Inner")));
  EXPECT_FALSE(fs::exists(OnPlayer("Data<h>")));
  EXPECT_TRUE(files->IsHidden("E:\\Data"));
  EXPECT_FALSE(files->IsHidden("E:\\Data\\Inner"));
}

// The burn-key section is used when a burn key is required, or for Recovery with targetMode 0;
// otherwise COPY_FILES is used.
TEST_F(InstallTest, SectionFollowsBurnKeyAndRecovery) {
  const std::string inf = "[COPY_FILES]\na.mi4 = \\plain.mi4\n[COPY_FILES_FOR_BURNKEY]\na.mi4 = \\burn.mi4\n";
  struct Case {
    int burnKey, recovery, targetMode;
    const char* placed;
  } cases[] = {{0, 0, 0, "plain.mi4"}, {1, 0, 2, "burn.mi4"}, {0, 1, 0, "burn.mi4"},
               {0, 1, 2, "plain.mi4"}};   // a mode change with Recovery uses COPY_FILES
  for (const Case& c : cases) {
    Package(inf, {"a.mi4"});
    ctx.burnKeyRequired = c.burnKey, ctx.recoveryChosen = c.recovery, ctx.targetMode = TargetMode(c.targetMode);
    ctx.installFileList = {"a.mi4"};
    Run();
    EXPECT_TRUE(fs::exists(OnPlayer(c.placed))) << c.placed;
    // Removing the placed file keeps the next case checking only its own file.
    fs::remove(OnPlayer(c.placed));
  }
}

// b.mi4 has no entry in COPY_FILES, so the run finishes 0 with "149". a.mi4 is already installed
// and b.mi4 is left in the cache.
TEST_F(InstallTest, MissingEntryStopsThereWithEarlierFilesInstalled) {
  Package("[COPY_FILES]\na.mi4 = \\a.mi4\n", {"a.mi4", "b.mi4"});
  ctx.installFileList = {"a.mi4", "b.mi4"};
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 0, "149"}));
  EXPECT_TRUE(fs::exists(OnPlayer("a.mi4")));
  EXPECT_TRUE(fs::exists(cache / "b.mi4"));
}

// Each case fails before any file moves, each with its own finish text.
TEST_F(InstallTest, EndsOnTheFailurePageWhenNothingCanStart) {
  struct Case {
    std::vector<std::string> list;
    int deviceKind;
    std::string drivePath;
    Report last;
  } cases[] = {{{}, 2, "E:", {"finish", 0, "150"}},
               {{"a.mi4"}, 2, "", {"finish", 0, "145"}},
               {{"a.mi4"}, 0, "", {"finish", 0, "147"}}};   // the player was unplugged before the install
  for (const Case& c : cases) {
    Package("[COPY_FILES]\na.mi4 = \\a.mi4\n", {"a.mi4"});
    // Reports are cleared so back() is this case's last report.
    sink.reports.clear();
    ctx.installFileList = c.list;
    ctx.deviceKind = DeviceKind(c.deviceKind);
    ctx.drivePath = c.drivePath;
    Run();
    EXPECT_EQ(sink.reports.back(), c.last);
  }
}

// The job is taken before the reset and carries the player and file list, so the worker still
// installs after OnPlayerRemoved resets the context.
TEST_F(InstallTest, WorkerKeepsThePlayerItStartedWithWhenTheRecordIsReset) {
  Package("[COPY_FILES]\na.mi4 = \\a.mi4\n", {"a.mi4"});
  ctx.installFileList = {"a.mi4"};
  const InstallJob job = TakeInstallJob(ctx);
  ctx.OnPlayerRemoved();   // what the user-interface thread does on an unplug
  // The worker runs on this thread, so its reports are complete when it returns.
  InstallWorker(job, {*files, nullptr, 5, cache.string(), nullptr}, sink);
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 1, "0"}));
  EXPECT_TRUE(fs::exists(OnPlayer("a.mi4")));
}

TEST_F(InstallTest, PlayerGoneMidwayEndsInFailure) {
  Package("[COPY_FILES]\na.mi4 = \\a.mi4\n", {"a.mi4"});
  ctx.installFileList = {"a.mi4"};
  // Load replaces the world with E: unplugged after the package is cached. The move fails with
  // "147" and the cache copy is kept.
  Load(R"({"volumes": [{"letter": "E", "folder": "e", "plugged": false}]})");
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 0, "147"}));
  EXPECT_TRUE(fs::exists(cache / "a.mi4"));
}

TEST_F(InstallTest, FilesBeyondThePlayersRoomAreRefusedBeforeTheFirstIsWritten) {
  // 13 free bytes; each file is 13 ("data of a.mi4"), one replaces an older file of 5.
  Load(R"({"volumes": [{"letter": "E", "folder": "e", "freeBytes": 13}]})");
  Package("[COPY_FILES]\na.mi4 = \\a.mi4\nb.mi4 = \\b.mi4\n", {"a.mi4", "b.mi4"});
  ctx.installFileList = {"a.mi4", "b.mi4"};
  Run();
  // 26 bytes are needed against 13 free, so the run is refused with "167" before anything is
  // written and the player's root stays empty.
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 0, "167"}));
  EXPECT_TRUE(fs::is_empty(OnPlayer("")));

  testutil::WriteFile(OnPlayer("b.mi4"), "older");   // 26 in, 5 freed: 21 still beyond 13
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 0, "167"}));
  testutil::WriteFile(OnPlayer("b.mi4"), "older firmware");   // 26 in, 14 freed: 12 fit
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 1, "0"}));
}

// The inf and its file names are in upper case. Lookups ignore case, but the destination keeps the
// inf's own lower-case path.
TEST_F(InstallTest, PackageFilesAreFoundInAnyLetterCase) {
  testutil::WriteFile(cache / "FIRMWARE.INF", "[COPY_FILES]\nA20BOOT.MI4 = \\SYSTEM\\a20boot.mi4\n");
  testutil::WriteFile(cache / "A20BOOT.MI4", "boot");
  // Package is not used, so the extracted list is set directly.
  ctx.extractedFileList = {"FIRMWARE.INF", "A20BOOT.MI4"};
  ctx.installFileList = {"A20BOOT.MI4"};
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 1, "0"}));
  EXPECT_EQ(testutil::ReadFile(OnPlayer("SYSTEM/a20boot.mi4")), "boot");
  EXPECT_FALSE(fs::exists(cache / "A20BOOT.MI4"));
}

// The failure keeps a.mi4's cache copy, and the retry installs both files once and empties the
// cache, all checked through the worker's reports.
TEST_F(InstallTest, RetryAfterAFailedSecondFileInstallsEveryFileOnce) {
  Package("[COPY_FILES]\na.mi4 = \\a.mi4\nb.mi4 = \\b.mi4\n", {"a.mi4", "b.mi4"});
  testutil::WriteFile(OnPlayer("a.mi4"), "old a");
  fs::create_directories(OnPlayer("b.mi4"));   // in the way of the second file
  ctx.installFileList = {"a.mi4", "b.mi4"};
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 0, "147"}));
  EXPECT_EQ(testutil::ReadFile(OnPlayer("a.mi4")), "data of a.mi4");
  EXPECT_TRUE(fs::exists(cache / "a.mi4"));   // kept for "Retry"

  fs::remove(OnPlayer("b.mi4"));
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 1, "0"}));
  EXPECT_EQ(testutil::ReadFile(OnPlayer("a.mi4")), "data of a.mi4");
  EXPECT_EQ(testutil::ReadFile(OnPlayer("b.mi4")), "data of b.mi4");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(OnPlayer(""))) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Only the two files remain: no temporary or duplicate was left on the player.
  EXPECT_EQ(names, (std::vector<std::string>{"a.mi4", "b.mi4"}));
  EXPECT_FALSE(fs::exists(cache / "a.mi4"));
  EXPECT_FALSE(fs::exists(cache / "b.mi4"));
}

// Without firmware.inf the run reports failure "149" rather than finishing with nothing installed.
TEST_F(InstallTest, UnreadablePackageInfoIsAFailureNotASuccess) {
  Package("[COPY_FILES]\na.mi4 = \\a.mi4\n", {"a.mi4"});
  fs::remove(cache / "firmware.inf");
  ctx.installFileList = {"a.mi4"};
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 0, "149"}));
}

// A folder at the target blocks the move. The failure is "147" and the cache file stays intact for
// another try.
TEST_F(InstallTest, FailedMoveEndsInFailureAndKeepsTheCacheCopy) {
  Package("[COPY_FILES]\na.mi4 = \\a.mi4\n", {"a.mi4"});
  fs::create_directories(OnPlayer("a.mi4"));   // a folder in the way: the move cannot happen
  ctx.installFileList = {"a.mi4"};
  Run();
  EXPECT_EQ(sink.reports.back(), (Report{"finish", 0, "147"}));
  EXPECT_EQ(testutil::ReadFile(cache / "a.mi4"), "data of a.mi4");
}

// ---- the file-system port

TEST_F(InstallTest, ReplaceAcrossFileSystemsLandsWholeAndKeepsTheSource) {
  // /dev/shm is a tmpfs on most Linux systems, usually a different file system from temp; where it
  // is missing, temp is used.
  const std::string other = fs::exists("/dev/shm") ? "/dev/shm" : temp.path();
  const fs::path source = fs::path(other) / ("corvan-move-" + std::to_string(::getpid()));
  testutil::WriteFile(source, std::string(200000, 'x'));
  testutil::WriteFile(OnPlayer("big.bin"), "old");
  ASSERT_TRUE(files->ReplaceFile(source.string(), "E:\\big.bin"));
  EXPECT_EQ(testutil::ReadFile(OnPlayer("big.bin")), std::string(200000, 'x'));
  // The source is kept, so the replace across file systems copies rather than moves.
  EXPECT_TRUE(fs::exists(source));
  fs::remove(source);
  // A missing source fails.
  EXPECT_FALSE(files->ReplaceFile(cache.string() + "\\none", "E:\\none"));
  EXPECT_FALSE(files->ReplaceFile(source.string(), "Q:\\none"));   // no volume has the letter
}

// With the process's file-size limit at 100 KiB, writing the 256 KiB copy fails midway. The old
// target must survive and no temporary may be left.
TEST_F(InstallTest, CopyThatFailsMidwayLeavesTheOldFileAndNoTemporary) {
  const fs::path source = cache / "big.bin";
  testutil::WriteFile(source, std::string(256 * 1024, 'x'));
  testutil::WriteFile(OnPlayer("big.bin"), "old");
  const bool copied = testutil::WithFileSizeLimit(
      100 * 1024, [&] { return CopyFileVerified(source.string(), OnPlayer("big.bin").string()); });

  EXPECT_FALSE(copied);
  EXPECT_EQ(testutil::ReadFile(OnPlayer("big.bin")), "old");
  // Any entry but big.bin in the root is a leftover temporary.
  for (const auto& entry : fs::directory_iterator(OnPlayer("")))
    if (entry.path().filename() != "big.bin") ADD_FAILURE() << "left behind: " << entry.path();
  // The source is untouched by the failed copy.
  EXPECT_EQ(fs::file_size(source), 256u * 1024);
}

// A file in an ordinary folder is hidden by adding its name to that folder's .hidden file, listed
// once however often it is set.
TEST_F(InstallTest, HiddenMarkOnAPlainFolderGoesToItsList) {
  fs::create_directories(OnPlayer("Music"));
  testutil::WriteFile(OnPlayer("Music/a.mp3"), "a");
  EXPECT_FALSE(files->IsHidden("E:\\Music\\a.mp3"));
  EXPECT_TRUE(files->SetHidden("E:\\Music\\a.mp3"));
  EXPECT_TRUE(files->SetHidden("E:\\Music\\a.mp3"));   // listed once
  EXPECT_TRUE(files->IsHidden("E:\\Music\\a.mp3"));
  EXPECT_EQ(testutil::ReadFile(OnPlayer("Music/.hidden")), "a.mp3\n");
  EXPECT_FALSE(files->SetHidden("Q:\\nothing"));   // no volume has the letter
}

}  // namespace
}  // namespace install
