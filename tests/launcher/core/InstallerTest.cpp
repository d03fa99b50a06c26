// Installing what the launcher downloaded, on the simulated platform with a
// scripted signature check and module registration: the check before any
// change, replacement with backups, roll-back, archives, registry lines,
// the launcher's own file, packages and an install cut short.
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "FileDigest.h"
#include "InstallJournal.h"
#include "Installer.h"
#include "RegistryLines.h"
#include "TestUtil.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/World.h"
#include "sim/SimBackends.h"
#include "updater/package/ZipBuilder.h"

namespace fs = std::filesystem;

namespace {

// Fails the signature check only for files whose name, without its folder, is in unsigned_.
struct FakeSignature : ICodeSignature {
  std::set<std::string> unsigned_;
  bool IsSignedByMaker(const std::string& host) override { return !unsigned_.count(fs::path(host).filename()); }
};

// Logs each call by file name. Registering fails only when failing is set and equals the file's
// contents; unregistering always succeeds.
struct FakeModules : IModuleRegistration {
  std::vector<std::string> calls;
  std::string failing;   // its contents fail to register
  bool Register(const std::string& host, bool install) override {
    calls.push_back((install ? "register " : "unregister ") + fs::path(host).filename().string());
    return !install || failing.empty() || testutil::ReadFile(host) != failing;
  }
};

// A zip member that is a symbolic link, as zip tools on Unix store one.
bool WriteLinkZip(const std::string& path, const std::string& name) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo info{};
  // The upper 16 bits of the external attributes carry the Unix mode, here a symbolic link with
  // full permissions.
  info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
  // Version-made-by puts 3, the zip format's Unix host code, in the high byte, so readers take
  // those attributes as a Unix mode. The member data "/etc" is the link's target.
  bool ok = zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                    -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0) == ZIP_OK;
  ok = ok && zipWriteInFileInZip(zip, "/etc", 4) == ZIP_OK && zipCloseFileInZip(zip) == ZIP_OK;
  // The archive is closed even after a failed step, and the result is true only when every step
  // succeeded.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

class InstallerTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp / "app");
    fs::create_directories(temp / "work");
    // The platform owns the fakes through its unique_ptr fields. The raw pointers kept here let
    // tests script the fakes for as long as the platform lives.
    platform.signature = std::unique_ptr<ICodeSignature>(signature = new FakeSignature);
    platform.modules = std::unique_ptr<IModuleRegistration>(modules = new FakeModules);
  }
  std::string App(const std::string& name) { return temp / ("app/" + name); }
  // A downloaded file entry for `name` with `bytes`, to go to the launcher's folder.
  UpdateEntry& Downloaded(const std::string& name, const std::string& bytes) {
    testutil::WriteFile(temp / ("work/" + name), bytes);
    UpdateEntry& e = entries.emplace_back();
    e.name = name, e.needed = 1, e.size = static_cast<long long>(bytes.size());
    e.downloadPath = temp / "work" + "\\" + name;
    e.targetPath = temp / "app" + "\\" + name;
    e.checksum = FileMd5Hex(temp / ("work/" + name));
    return e;
  }
  // The archive is written as the name plus ".zip", while downloadPath keeps the bare name.
  UpdateEntry& Zipped(const std::string& name, const package_test::Members& members, const std::string& folder) {
    EXPECT_TRUE(package_test::WriteZip(temp / ("work/" + name + ".zip"), members));
    return ZipEntry(name, folder);
  }
  UpdateEntry& ZipEntry(const std::string& name, const std::string& folder) {
    UpdateEntry& e = entries.emplace_back();
    e.name = name, e.needed = 1, e.zipped = 1;
    e.downloadPath = temp / "work" + "\\" + name;
    // folder is appended to the app folder, so "\Fonts" puts the target in app\Fonts.
    e.targetPath = temp / "app" + folder + "\\" + name;
    return e;
  }
  InstallEnd Install() {
    InstallJob job{platform, entries, outcome, temp / "work", {}};
    return InstallEntries(job);
  }
  std::string Read(const std::string& name) { return testutil::ReadFile(App(name)); }
  // The tests that check it expect the journal to be gone once Install returns.
  bool JournalLeft() { return fs::exists(temp / "work/cFWOLD/install.journal"); }

  testutil::TempDir temp;
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  PlatformContext platform =
      CreateSimPlatform(ParseWorld(R"({"folders": {"install": ")" + (temp / "app") + R"("}})", temp / "world.json"));
  FakeSignature* signature = nullptr;
  FakeModules* modules = nullptr;
  std::vector<UpdateEntry> entries;
  RunOutcome outcome;
};

// The updater's .exe entry lands as the extension-less program and is made executable, while
// Help.txt is not. The old file is backed up as cFWOLD/0_ plus the entry name, and the reboot flag
// sets restartNeeded.
TEST_F(InstallerTest, ReplacesAndAddsWithBackupsAndRunnablePrograms) {
  testutil::WriteFile(App("CorvanFirmwareUpdater"), "old updater");
  // The magic byte and "ELF" are separate literals because in "\x7fE" the E would be read as a
  // further hex digit.
  Downloaded("CorvanFirmwareUpdater.exe", "\x7f" "ELF new updater").reboot = 1;
  Downloaded("Help.txt", "help");
  const InstallEnd end = Install();
  EXPECT_TRUE(end.done);
  EXPECT_EQ(Read("CorvanFirmwareUpdater"), "\x7f" "ELF new updater");
  EXPECT_TRUE((fs::status(App("CorvanFirmwareUpdater")).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_TRUE((fs::status(App("Help.txt")).permissions() & fs::perms::owner_exec) == fs::perms::none);
  EXPECT_EQ(testutil::ReadFile(temp / "work/cFWOLD/0_CorvanFirmwareUpdater.exe"), "old updater");
  EXPECT_EQ(entries[0].installed + entries[1].installed, 2);
  EXPECT_TRUE(outcome.restartNeeded);
  EXPECT_FALSE(JournalLeft());
}

// Each case spoils only b.dat, which is listed after a.dat. a.dat keeping its old contents shows
// that every download is checked before any file changes.
TEST_F(InstallerTest, EveryDownloadIsCheckedBeforeAnythingChanges) {
  const struct {
    const char* fault;
    std::function<void(UpdateEntry&)> spoil;
  } cases[] = {
      {"unsigned", [this](UpdateEntry& e) { signature->unsigned_.insert(e.name); }},
      {"wrong MD5", [](UpdateEntry& e) { e.checksum = "00000000000000000000000000000000"; }},
      {"wrong size", [](UpdateEntry& e) { e.size += 1; }},
  };
  for (const auto& c : cases) {
    // The same fixture runs all three cases, so the entries and the fake are reset and a.dat is
    // rewritten each round.
    entries.clear(), signature->unsigned_.clear();
    testutil::WriteFile(App("a.dat"), "old a");
    Downloaded("a.dat", "new a");
    // Downloaded returns the entry, so the spoiling happens after its checksum and size are set.
    c.spoil(Downloaded("b.dat", "new b"));
    const InstallEnd end = Install();
    EXPECT_FALSE(end.done) << c.fault;
    EXPECT_EQ(end.reason, kBadFile) << c.fault;
    EXPECT_EQ(Read("a.dat"), "old a") << c.fault;
    EXPECT_FALSE(fs::exists(App("b.dat"))) << c.fault;
  }
}

// The third copy fails after the first two went in. The first file is restored from its backup,
// and the second stays because it had nothing to go back to. The fourth is never copied, and no
// installed flag or restart remains, though backupFolder stays set.
TEST_F(InstallerTest, AFailedCopyPutsTheEarlierFilesBack) {
  testutil::WriteFile(App("1.dat"), "old 1");
  Downloaded("1.dat", "new 1").reboot = 1;
  Downloaded("2.dat", "new 2");
  Downloaded("3.dat", "new 3").targetPath = App("2.dat") + "\\3.dat";   // a file is no folder: the copy fails
  Downloaded("4.dat", "new 4");
  const InstallEnd end = Install();
  EXPECT_FALSE(end.done);
  EXPECT_EQ(end.reason, kBadFile);
  EXPECT_EQ(Read("1.dat"), "old 1");
  EXPECT_EQ(Read("2.dat"), "new 2");   // no earlier version: left in place
  EXPECT_FALSE(fs::exists(App("4.dat")));
  EXPECT_FALSE(outcome.restartNeeded);
  for (const UpdateEntry& e : entries) EXPECT_EQ(e.installed, 0);
  EXPECT_FALSE(JournalLeft());
  EXPECT_EQ(outcome.backupFolder, temp / "work" + "\\cFWOLD");
}

// When the launcher file exists, the new one is written beside it as .ex_ and the running one is
// left untouched. With no launcher file present, the new one is written directly.
TEST_F(InstallerTest, TheRunningLauncherIsLeftForTheUpdaterToReplace) {
  testutil::WriteFile(App("FwLauncher"), "running launcher");
  Downloaded("FwLauncher.exe", "\x7f" "ELF new launcher");
  EXPECT_TRUE(Install().done);
  EXPECT_EQ(Read("FwLauncher"), "running launcher");
  EXPECT_EQ(Read("FwLauncher.ex_"), "\x7f" "ELF new launcher");

  fs::remove(App("FwLauncher"));
  fs::remove(App("FwLauncher.ex_"));
  EXPECT_TRUE(Install().done);   // a first installation writes the launcher itself
  EXPECT_EQ(Read("FwLauncher"), "\x7f" "ELF new launcher");
  EXPECT_FALSE(fs::exists(App("FwLauncher.ex_")));
}

// Members keep their folders below the target folder. The overwritten old.ttf is backed up as
// 0.2_old.ttf, which matches entry 0 and its third member (index 2).
TEST_F(InstallerTest, ArchivesKeepTheirFoldersAndBackUpWhatTheyOverwrite) {
  fs::create_directories(temp / "app/Fonts");
  testutil::WriteFile(App("Fonts/old.ttf"), "old font");
  Zipped("CvFonts.dat", {{"a/", ""}, {"a/b.ttf", "b font"}, {"old.ttf", "new font"}}, "\\Fonts");
  EXPECT_TRUE(Install().done);
  EXPECT_EQ(Read("Fonts/a/b.ttf"), "b font");
  EXPECT_EQ(Read("Fonts/old.ttf"), "new font");
  EXPECT_EQ(testutil::ReadFile(temp / "work/cFWOLD/0.2_old.ttf"), "old font");
}

TEST_F(InstallerTest, ArchivesThatLeaveTheirFolderInstallNothing) {
  // Each bad name leaves the target folder by "..", by an absolute Unix or drive path, or by
  // backslashes. fine.txt comes first and kept.dat is a separate entry, yet neither changes.
  for (const std::string bad : {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt", "C:\\evil.txt", "a\\..\\..\\evil.txt"}) {
    entries.clear();
    testutil::WriteFile(App("kept.dat"), "old");
    Downloaded("kept.dat", "new");
    // Removes the last round's archive so that each round writes a new one.
    fs::remove(temp / "work/Pack.dat.zip");
    Zipped("Pack.dat", {{"fine.txt", "fine"}, {bad, "evil"}}, "");
    const InstallEnd end = Install();
    EXPECT_EQ(end.reason, kBadFile) << bad;
    EXPECT_EQ(Read("kept.dat"), "old") << bad;
    EXPECT_FALSE(fs::exists(temp / "evil.txt")) << bad;
    EXPECT_FALSE(fs::exists(App("fine.txt"))) << bad;
  }
  entries.clear();
  // A symbolic-link member is refused as well, and no link is made.
  ASSERT_TRUE(WriteLinkZip(temp / "work/Link.dat.zip", "link"));
  ZipEntry("Link.dat", "");
  EXPECT_EQ(Install().reason, kBadFile);
  EXPECT_FALSE(fs::exists(App("link")));
}

// A module is unregistered before it is replaced and registered after. A later failure restores it
// and registers it again. A module that fails to register is rolled back, and the restored one is
// registered again.
TEST_F(InstallerTest, ModulesAreUnregisteredReplacedAndRegistered) {
  testutil::WriteFile(App("Codec.so"), "old codec");
  Downloaded("Codec.so", "new codec").registerModule = 1;
  EXPECT_TRUE(Install().done);
  EXPECT_EQ(modules->calls, (std::vector<std::string>{"unregister Codec.so", "register Codec.so"}));

  entries.clear(), modules->calls.clear();
  Downloaded("Codec.so", "newer codec").registerModule = 1;
  Downloaded("x.dat", "x").targetPath = App("Codec.so") + "\\x.dat";   // fails after the module went in
  EXPECT_FALSE(Install().done);
  EXPECT_EQ(Read("Codec.so"), "new codec");
  EXPECT_EQ(modules->calls.back(), "register Codec.so");   // the restored module is registered again

  entries.clear(), modules->calls.clear();
  modules->failing = "broken codec";
  Downloaded("Codec.so", "broken codec").registerModule = 1;
  const InstallEnd end = Install();
  EXPECT_EQ(end.reason, kBadFile);
  EXPECT_EQ(Read("Codec.so"), "new codec");
  // First the old module is unregistered, then the broken one fails to register, then the restored
  // one is registered again.
  EXPECT_EQ(modules->calls, (std::vector<std::string>{"unregister Codec.so", "register Codec.so", "register Codec.so"}));
}

// registry.update in the work folder is applied only when its signature passes. An unsigned list
// is skipped without failing the install.
TEST_F(InstallerTest, RegistryLinesOnlyFromASignedList) {
  const std::string list = "1|a|1|Software\\Corvan\\Test|0|Name|Value|0\r\n";
  testutil::WriteFile(temp / "work/registry.update", list);
  signature->unsigned_.insert("registry.update");
  EXPECT_TRUE(Install().done);
  EXPECT_FALSE(platform.registry->KeyExists(RegRoot::HKCU, "Software\\Corvan\\Test"));
  signature->unsigned_.clear();
  EXPECT_TRUE(Install().done);
  EXPECT_EQ(platform.registry->GetValue(RegRoot::HKCU, "Software\\Corvan\\Test", "Name")->text, "Value");
}

// Root 1 maps to the current user, and types 0, 1 and 2 map to string, DWORD and binary. An
// unknown root or an unknown type writes nothing.
TEST(RegistryLinesTest, RootsTypesAndDeletion) {
  testutil::TempDir temp;
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  PlatformContext p = CreateSimPlatform(ParseWorld("{}", temp / "world.json"));
  IRegistry& r = *p.registry;
  const auto line = [](int root, const std::string& key, int type, const std::string& name, const std::string& data,
                       int remove = 0) {
    UpdateEntry e;
    e.kind = kRegistryEntry, e.regRoot = root, e.regKey = key, e.regType = type, e.regValueName = name;
    e.regData = data, e.regDelete = remove;
    return e;
  };
  ApplyRegistryEntry(r, line(1, "K", 0, "s", "text"));
  // "-2" wraps to 0xFFFFFFFE as an unsigned 32-bit value.
  ApplyRegistryEntry(r, line(1, "K", 1, "n", "-2"));
  // 258 is 0x102, stored as the four little-endian bytes 02 01 00 00.
  ApplyRegistryEntry(r, line(1, "K", 2, "b", "258"));
  ApplyRegistryEntry(r, line(9, "K", 0, "x", "nowhere"));
  ApplyRegistryEntry(r, line(1, "K", 7, "t", "unknown type"));
  EXPECT_EQ(*r.GetValue(RegRoot::HKCU, "K", "s"), RegValue::Str("text"));
  EXPECT_EQ(*r.GetValue(RegRoot::HKCU, "K", "n"), RegValue::Dword(0xFFFFFFFEu));
  EXPECT_EQ(*r.GetValue(RegRoot::HKCU, "K", "b"), RegValue::Bin({0x02, 0x01, 0x00, 0x00}));
  EXPECT_FALSE(r.GetValue(RegRoot::HKCU, "K", "t"));
  EXPECT_FALSE(r.GetValue(RegRoot::HKCU, "K", "x"));
  ApplyRegistryEntry(r, line(1, "K", 0, "s", "", 1));
  EXPECT_TRUE(r.KeyExists(RegRoot::HKCU, "K"));   // other values left: only the value goes
  // Once its last value is deleted, the key itself is removed.
  ApplyRegistryEntry(r, line(1, "K", 0, "n", "", 1));
  ApplyRegistryEntry(r, line(1, "K", 0, "b", "", 1));
  EXPECT_FALSE(r.KeyExists(RegRoot::HKCU, "K"));
  r.SetValue(RegRoot::HKCU, "Other", "v", RegValue::Dword(1));
  ApplyRegistryEntry(r, line(1, "", 0, "none", "", 1));   // the root itself is never removed
  EXPECT_TRUE(r.KeyExists(RegRoot::HKCU, "Other"));
}

// A package entry is started through the shell from its download path instead of the updater, and
// runMainAfter is cleared.
TEST_F(InstallerTest, PackagesStartInsteadOfTheUpdater) {
  testutil::WriteFile(App("Setup"), "#!/bin/sh\n");
  fs::permissions(App("Setup"), fs::perms::owner_all);
  UpdateEntry& package = entries.emplace_back();
  package.kind = kPackageEntry, package.name = "Setup", package.needed = 1;
  package.downloadPath = App("Setup");
  EXPECT_TRUE(Install().done);
  EXPECT_FALSE(outcome.runMainAfter);
  EXPECT_EQ(dynamic_cast<CSimShell&>(*platform.shell).Started(), std::vector<std::string>{App("Setup")});
}

// Replays an install killed part-way through. A journal is begun and a backup recorded, then the
// file is overwritten and the journal is never ended. The next run's UndoInterruptedInstall
// restores the backup and removes the journal.
TEST_F(InstallerTest, AnInstallCutShortIsUndoneByTheNextRun) {
  testutil::WriteFile(App("CorvanFirmwareUpdater"), "old updater");
  fs::create_directories(temp / "work/cFWOLD");
  CInstallJournal journal(temp / "work/cFWOLD/install.journal");
  ASSERT_TRUE(journal.Begin());
  ASSERT_TRUE(CopyFileVerified(App("CorvanFirmwareUpdater"), temp / "work/cFWOLD/0_CorvanFirmwareUpdater.exe"));
  ASSERT_TRUE(journal.Backup(App("CorvanFirmwareUpdater"), temp / "work/cFWOLD/0_CorvanFirmwareUpdater.exe", false));
  testutil::WriteFile(App("CorvanFirmwareUpdater"), "new updater");   // then the kill
  EXPECT_TRUE(UndoInterruptedInstall(platform, temp / "work"));
  EXPECT_EQ(Read("CorvanFirmwareUpdater"), "old updater");
  EXPECT_FALSE(JournalLeft());
  EXPECT_TRUE(UndoInterruptedInstall(platform, temp / "work"));   // nothing left to undo
}

}  // namespace
