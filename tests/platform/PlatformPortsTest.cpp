// The platform ports: lock-file mutexes, the ELF version reader, the cache
// folder lookup, the Linux shell and the simulated backends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "linux/LinuxBackends.h"
#include "platform/HostFolders.h"
#include "sim/SimBackends.h"

namespace fs = std::filesystem;
using testutil::TempDir;

namespace {

// ---------------------------------------------------------------- mutexes

TEST(LockFileMutexes, NameExistsWhileAnyHandleIsOpen) {
  TempDir temp;
  auto mutexes = CreateLockFileMutexes(temp / "locks/nested");   // made on demand
  // The first handle on a fresh name reports that the name did not exist before it.
  auto first = mutexes->Create("Updater", true);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->AlreadyExisted());

  // A second handle taken while the first is still open must see the name as already held.
  auto second = mutexes->Create("Updater", false);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->AlreadyExisted());
  EXPECT_FALSE(mutexes->Create("updater", false)->AlreadyExisted()) << "names are case-sensitive";

  first.reset();   // the second handle still keeps the name alive
  // The handle made here is a temporary and is destroyed at the end of this statement, so it does
  // not keep the name alive for the check after second.reset().
  EXPECT_TRUE(mutexes->Create("Updater", false)->AlreadyExisted());
  second.reset();
  // With every handle released, the name is free again and a new handle reports it as new.
  EXPECT_FALSE(mutexes->Create("Updater", false)->AlreadyExisted());
}

TEST(LockFileMutexes, NameDiesWithItsKilledHolder) {
  TempDir temp;
  // The pipe lets the parent wait until the child has actually taken the mutex, so the parent's
  // check cannot run before the lock exists.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto mutex = CreateLockFileMutexes(temp.path())->Create("Held", true);
    // The child reports 'n' rather than staying silent, so a failed Create shows up as a failed
    // assertion in the parent instead of a hang.
    char report = mutex ? 'y' : 'n';
    (void)!write(ready[1], &report, 1);
    // The child never returns into the test body; only the SIGKILL below ends it, so no destructor
    // or cleanup code of its own runs.
    for (;;) pause();
  }
  // The parent closes its copy of the write end, so the read returns 0 instead of blocking if the
  // child dies before writing.
  close(ready[1]);
  char report = 0;
  ASSERT_EQ(read(ready[0], &report, 1), 1);
  close(ready[0]);
  ASSERT_EQ(report, 'y');

  auto mutexes = CreateLockFileMutexes(temp.path());
  EXPECT_TRUE(mutexes->Create("Held", false)->AlreadyExisted());
  // SIGKILL skips every destructor in the child, so the name freeing afterwards shows the lock
  // ends with the process and does not depend on cleanup code.
  kill(child, SIGKILL);
  // Reaping the child makes sure it has fully exited before the last check.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(mutexes->Create("Held", false)->AlreadyExisted());
}

TEST(LockFileMutexes, EveryNameIsItsOwnFileInsideTheLockFolder) {
  TempDir temp;
  const std::string lockFolder = temp / "locks";
  // The names include separators, dot segments, an empty name, backslashes, non-ASCII bytes, names
  // longer than 255 bytes, two long names that differ only in their last byte, and a name made
  // only of slashes; each one must map to a distinct plain file.
  const std::vector<std::string> names = {
      "a/b", "a%2Fb", "..", ".", "", "../escape", "x/../../y", "Global\\Name", "caf\xc3\xa9",
      std::string(300, 'n'), std::string(300, 'n') + "2", std::string(300, '/')};
  auto mutexes = CreateLockFileMutexes(lockFolder);
  // Every handle is kept open; a released name reports itself as new, so a collision with an
  // earlier name would otherwise go unnoticed.
  std::vector<std::unique_ptr<INamedMutex>> held;
  for (const std::string& name : names) {
    held.push_back(mutexes->Create(name, false));
    ASSERT_NE(held.back(), nullptr) << name;
    EXPECT_FALSE(held.back()->AlreadyExisted()) << "collides with an earlier name: " << name;
  }
  // The whole temp folder is walked, so any subfolder or any file made outside the lock folder
  // fails the test.
  for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
    // The lock folder itself sits directly under temp, so it is skipped rather than checked.
    if (entry.path() == lockFolder) continue;
    EXPECT_EQ(entry.path().parent_path(), lockFolder) << entry.path();
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  }
}

TEST(LockFileMutexes, OneLockFolderPerUserWhateverTheTempFolder) {
  TempDir tempA, tempB;
  // An empty XDG_RUNTIME_DIR makes RuntimeFolder use its fixed per-user fallback, as the
  // HostFolders test shows.
  testutil::ScopedEnv runtime("XDG_RUNTIME_DIR", "");
  // The pid keeps this name apart from other test runs sharing the same per-user folder.
  const std::string name = "Instance-" + std::to_string(getpid());
  std::unique_ptr<INamedMutex> first;
  {
    testutil::ScopedEnv tmpdir("TMPDIR", tempA.path());
    // The first handle is taken while TMPDIR points at tempA; the second is taken under tempB.
    first = CreateUserMutexes()->Create(name, false);
  }
  testutil::ScopedEnv tmpdir("TMPDIR", tempB.path());
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->AlreadyExisted());
  auto second = CreateUserMutexes()->Create(name, false);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->AlreadyExisted()) << "a program started with another TMPDIR sees the name";
  std::error_code ec;
  // The per-user folder lies outside the test's temp folders, so the lock file left there is
  // removed by hand; the error_code overload keeps a missing file from throwing.
  fs::remove(RuntimeFolder("Corvan-locks") + "/" + name + ".lock", ec);
}

// Whoever controls the lock folder controls the locks: a folder that is not
// privately the user's is passed over for the fallback, and nothing is made in it.
TEST(LockFileMutexes, AFolderNotPrivatelyTheUsersIsNotUsed) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path& folder, const fs::path& decoy)> plant;   // false: not possible here
  };
  // Each case plants something at the lock folder path that the caller does not privately own.
  const Case cases[] = {
      {"a symlink to a folder",
       [](const fs::path& folder, const fs::path& decoy) {
         fs::create_directory_symlink(decoy, folder);
         return true;
       }},
      {"a folder others may write to",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directory(folder);
         // perms::all grants write to group and others, which should make the folder unusable for
         // locks.
         fs::permissions(folder, fs::perms::all);
         return true;
       }},
      {"another user's folder",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directory(folder);
         return chown(folder.c_str(), 65534, 65534) == 0;   // root only
       }},
      {"a file", [](const fs::path& folder, const fs::path&) {
         // A plain file sits where the folder should be.
         testutil::WriteFile(folder, "");
         return true;
       }},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh temp folder, so nothing planted by one case leaks into the next.
    TempDir temp;
    const fs::path folder = temp / "locks", decoy = temp / "decoy", fallback = temp / "fallback";
    fs::create_directory(decoy);
    // Cases that cannot be planted, such as chown without root, are skipped instead of failing.
    if (!c.plant(folder, decoy)) continue;
    auto mutex = CreateLockFileMutexes(folder, fallback)->Create("Updater", false);
    ASSERT_NE(mutex, nullptr) << c.what;
    // The lock must land in the fallback, nothing may be written through the symlink into decoy,
    // and no lock file may appear in the rejected folder.
    EXPECT_TRUE(fs::exists(fallback / "Updater.lock")) << c.what;
    EXPECT_TRUE(fs::is_empty(decoy)) << c.what;
    EXPECT_FALSE(fs::exists(folder / "Updater.lock")) << c.what;
    // With no fallback given, Create returns null rather than using the rejected folder.
    EXPECT_EQ(CreateLockFileMutexes(folder)->Create("Updater", false), nullptr) << c.what << ", no fallback";
  }
  TempDir temp;
  ASSERT_NE(CreateLockFileMutexes(temp / "fresh")->Create("Updater", false), nullptr);
  // A folder the mutexes create themselves must be owner_all only, with no group or other bits.
  EXPECT_EQ(fs::status(temp / "fresh").permissions(), fs::perms::owner_all) << "made for the user alone";
}

// ---------------------------------------------------------------- ELF versions

// Little-endian fields written into a byte string.
void Put(std::string& bytes, std::size_t at, std::uint64_t value, unsigned width) {
  // The string grows with zero bytes when the field reaches past its end. Byte i receives bits 8*i
  // upward of the value, so Put(s, 0, 0x0102, 2) writes 0x02 and then 0x01.
  if (bytes.size() < at + width) bytes.resize(at + width, '\0');
  for (unsigned i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Builds one ELF note: name size (counting the NUL), descriptor size and type as 4-byte fields,
// then the name and the descriptor, each padded to a multiple of 4.
std::string Note(const std::string& owner, std::uint32_t type, const std::string& desc) {
  std::string note;
  Put(note, 0, owner.size() + 1, 4);
  Put(note, 4, desc.size(), 4);
  Put(note, 8, type, 4);
  note += owner;
  // The +1 leaves room for the name's NUL terminator. For "GNU", 12 header bytes + 3 + 1 = 16,
  // which is already aligned; a 6-byte name gives 12 + 6 + 1 = 19, padded to 20.
  note.resize((note.size() + 1 + 3) / 4 * 4, '\0');
  note += desc;
  // The descriptor is padded the same way but without a terminator, so the 8-byte version
  // descriptor and the 4-byte "abcd" both stay as they are.
  note.resize((note.size() + 3) / 4 * 4, '\0');
  return note;
}

std::string VersionDesc(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  std::string desc;
  // Using desc.size() as the offset appends each part, giving four 16-bit little-endian parts in 8
  // bytes.
  for (std::uint16_t part : {a, b, c, d}) Put(desc, desc.size(), part, 2);
  return desc;
}

// An ELF file without sections: one PT_NOTE segment holding `notes`.
std::string ElfWithNoteSegment(bool is64, const std::string& notes, std::uint64_t claimedSize) {
  // The header and program-header sizes, and the width of offset and size fields, depend on the
  // class: 64, 56 and 8 bytes for 64-bit, and 52, 32 and 4 bytes for 32-bit.
  const std::size_t header = is64 ? 64 : 52, phEntry = is64 ? 56 : 32, word = is64 ? 8 : 4;
  std::string elf = "\x7f" "ELF";
  // The class byte follows is64, which tells the reader which field layout to use.
  elf += static_cast<char>(is64 ? 2 : 1);
  elf += "\x01\x01";
  Put(elf, 16, 2, 2);   // executable
  Put(elf, 18, is64 ? 62 : 3, 2);
  Put(elf, 20, 1, 4);
  Put(elf, is64 ? 32 : 28, header, word);          // e_phoff
  Put(elf, is64 ? 52 : 40, header, 2);             // e_ehsize
  Put(elf, is64 ? 54 : 42, phEntry, 2);            // e_phentsize
  Put(elf, is64 ? 56 : 44, 1, 2);                  // e_phnum
  Put(elf, header, 4, 4);                          // PT_NOTE
  // The notes begin right after the single program header.
  Put(elf, header + (is64 ? 8 : 4), header + phEntry, word);   // p_offset
  // claimedSize may exceed the notes actually appended, which lets a case declare a segment that
  // runs past the end of the file.
  Put(elf, header + (is64 ? 32 : 16), claimedSize, word);      // p_filesz
  Put(elf, header + (is64 ? 48 : 28), 4, word);                // p_align
  // Sizes the string to exactly header + phEntry, so the appended notes start at the offset
  // written into p_offset.
  elf.resize(header + phEntry, '\0');
  return elf + notes;
}

struct ElfCase {
  const char* what;
  bool is64;
  std::string notes;
  std::uint64_t extraClaimed;   // p_filesz beyond the real notes
  std::optional<FileVersion> expected;
};

TEST(ElfFileVersion, FindsTheVersionNoteInCraftedFiles) {
  // An unrelated note placed first makes the reader step over a note that is not the version note.
  const std::string gnu = Note("GNU", 3, std::string(20, 'g'));
  const std::string version = Note("Corvan", 1, VersionDesc(1, 2, 300, 65535));
  // 300 needs more than one byte and 65535 is the largest 16-bit value, so a reader that truncates
  // a part or reads the wrong width fails.
  const FileVersion found{{1, 2, 300, 65535}};
  std::string hugeName = Note("Corvan", 1, VersionDesc(1, 2, 3, 4));
  // The name-size field is overwritten with a value far beyond the file. The case expects nothing
  // even though a valid version note follows, so the reader must stop instead of trusting that
  // size.
  Put(hugeName, 0, 0xFFFFFFF0u, 4);
  const std::vector<ElfCase> cases = {
      {"64-bit, after another note", true, gnu + version, 0, found},
      {"32-bit, after another note", false, gnu + version, 0, found},
      {"other note type", true, Note("Corvan", 2, VersionDesc(1, 2, 3, 4)), 0, std::nullopt},
      {"other owner", true, Note("Corvan2", 1, VersionDesc(1, 2, 3, 4)), 0, std::nullopt},
      {"short desc", false, Note("Corvan", 1, "abcd"), 0, std::nullopt},
      {"name size past the end", true, hugeName + version, 0, std::nullopt},
      {"segment past the end", true, version, 4096, std::nullopt},
  };
  TempDir temp;
  auto reader = CreateElfFileVersion();
  for (const ElfCase& c : cases) {
    const std::string path = temp / "crafted";
    // The same path is overwritten for every case, and p_filesz is the real note size plus the
    // case's extra bytes.
    testutil::WriteFile(path, ElfWithNoteSegment(c.is64, c.notes, c.notes.size() + c.extraClaimed));
    EXPECT_EQ(reader->Read(path), c.expected) << c.what;
  }
}

TEST(ElfFileVersion, ReadsTheNoteOfThisTestProgram) {
  auto reader = CreateElfFileVersion();
  const std::string self = reader->OwnProgramPath();
  // OwnProgramPath must agree with the kernel's link to the running executable.
  EXPECT_EQ(self, fs::read_symlink("/proc/self/exe").string());
  auto version = reader->Read(self);
  ASSERT_TRUE(version.has_value());
  // The note built into this test binary must read back as the version text the build defines for
  // tests.
  EXPECT_EQ(version->Text(), CORVAN_TEST_VERSION);
}

TEST(ElfFileVersion, NothingFromFilesWithoutTheNote) {
  TempDir temp;
  auto reader = CreateElfFileVersion();
  const std::string program = testutil::ReadFile(reader->OwnProgramPath());
  // A program larger than 4096 bytes makes the half and one-byte-short cuts land well inside the
  // file's tables.
  ASSERT_GT(program.size(), 4096u);
  // A missing path and a directory must both yield nothing.
  std::vector<std::string> paths = {temp / "missing", temp.path()};
  testutil::WriteFile(temp / "text", "not a program\n");
  paths.push_back(temp / "text");
  // Cut before the magic, inside the header, and before the end of the section table.
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{40}, program.size() / 2,
                           program.size() - 1}) {
    std::string path = temp / ("cut" + std::to_string(size));
    testutil::WriteFile(path, program.substr(0, size));
    paths.push_back(path);
  }
  if (fs::exists("/bin/true")) paths.push_back("/bin/true");   // an ELF without our note
  // Every path, whether missing, a directory, text, truncated or foreign, must give nullopt rather
  // than a partial version.
  for (const std::string& path : paths) EXPECT_EQ(reader->Read(path), std::nullopt) << path;
}

TEST(FileVersion, TextIsFourDecimalParts) {
  EXPECT_EQ((FileVersion{{2, 6, 0, 65535}}).Text(), "2.6.0.65535");
}

// ---------------------------------------------------------------- cache folder

// Answers only the exact key and value the lookup should ask for.
class CFakeRegistry : public IRegistry {
 public:
  std::optional<RegValue> cache;
  bool CreateKey(RegRoot, const std::string&) override { return false; }
  bool KeyExists(RegRoot, const std::string&) const override { return false; }
  std::vector<std::string> EnumKeys(RegRoot, const std::string&) const override { return {}; }
  std::vector<std::string> EnumValues(RegRoot, const std::string&) const override { return {}; }
  std::optional<RegValue> GetValue(RegRoot root, const std::string& path,
                                   const std::string& name) const override {
    if (root == RegRoot::HKCU && path == kShellFoldersKey && name == "cache") return cache;
    return std::nullopt;
  }
  bool SetValue(RegRoot, const std::string&, const std::string&, const RegValue&) override { return false; }
  bool DeleteValue(RegRoot, const std::string&, const std::string&) override { return false; }
  bool DeleteTree(RegRoot, const std::string&) override { return false; }
  std::optional<KeyAccess> GetAccess(RegRoot, const std::string&) const override { return std::nullopt; }
  bool SetAccess(RegRoot, const std::string&, KeyAccess) override { return false; }
};

// Fixed paths that show whether GetCacheFolder fell back to the system folder.
class CFakeFolders : public ISystemFolders {
 public:
  std::string WindowsFolder() override { return "/win"; }
  std::string SystemFolder() override { return "/win/system32"; }
};

TEST(GetCacheFolder, UsesTheStoredStringElseTheSystemFolder) {
  struct Case {
    std::optional<RegValue> stored;
    std::string expected;
  };
  // Every string type (plain, expandable and link) is returned verbatim, with no expansion of
  // %TEMP%. A multi-string gives its first entry, while a dword, binary data or a missing value
  // falls back to the system folder.
  const std::vector<Case> cases = {
      {RegValue::Str("C:\\Cache"), "C:\\Cache"},
      {RegValue::Str("%TEMP%\\x", RegType::ExpandString), "%TEMP%\\x"},
      {RegValue::Str("/cache/", RegType::Link), "/cache/"},
      {RegValue::Multi({"first", "second"}), "first"},
      {RegValue::Dword(7), "/win/system32"},
      {RegValue::Bin({'/', 'x'}), "/win/system32"},
      {std::nullopt, "/win/system32"},
  };
  CFakeFolders folders;
  for (const Case& c : cases) {
    CFakeRegistry registry;
    registry.cache = c.stored;
    EXPECT_EQ(GetCacheFolder(registry, folders), c.expected);
  }
}

// ---------------------------------------------------------------- host folders, OS, shell

TEST(HostFolders, XdgVariablesCountOnlyWhenAbsolute) {
  testutil::ScopedEnv home("HOME", "/home/tester");
  {
    testutil::ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
    // A relative path and an empty value are both ignored, and the default under HOME is used
    // instead.
    testutil::ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
    testutil::ScopedEnv data("XDG_DATA_HOME", "");
    EXPECT_EQ(ConfigHome(), "/xdg/config");
    EXPECT_EQ(CacheHome(), "/home/tester/.cache");
    EXPECT_EQ(DataHome(), "/home/tester/.local/share");
  }
  // The fallback is built from /tmp, the given name and the effective uid; it is not taken from
  // TMPDIR.
  const std::string fixed = "/tmp/Locks-" + std::to_string(geteuid());
  // An empty runtime folder and a relative one both count as unusable.
  for (const char* runtime : {"", "run/user"}) {
    testutil::ScopedEnv unusable("XDG_RUNTIME_DIR", runtime);
    testutil::ScopedEnv tmpdir("TMPDIR", "/var/tmp");
    EXPECT_EQ(RuntimeFolder("Locks"), fixed) << "not the temp folder, which differs between programs";
  }
  testutil::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
  // An absolute XDG_RUNTIME_DIR is used with the name appended.
  EXPECT_EQ(RuntimeFolder("Locks"), "/run/user/1000/Locks");
}

TEST(LinuxSystemFolders, FoldersAreMadeOnFirstUse) {
  TempDir temp;
  auto folders = CreateLinuxSystemFolders(temp / "data");
  // The system folder sits at Windows/System32 below the given data folder, and asking for it
  // creates it.
  EXPECT_EQ(folders->SystemFolder(), temp / "data/Windows/System32");
  EXPECT_TRUE(fs::is_directory(temp / "data/Windows/System32"));
  EXPECT_EQ(folders->WindowsFolder(), temp / "data/Windows");
}

TEST(LinuxOsVersion, ReportsACurrentNtRelease) {
  // The Linux backend reports an NT 10.0 release with no service pack.
  auto info = CreateLinuxOsVersion()->Query();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->platformId, kPlatformNT);
  EXPECT_EQ(info->major, 10u);
  EXPECT_EQ(info->minor, 0u);
  EXPECT_TRUE(info->servicePack.empty());
}

TEST(LinuxShell, StartsProgramsWithoutWaiting) {
  TempDir temp;
  const std::string marker = temp / "started";
  auto shell = CreateLinuxShell();
  // Start must return as soon as the program is launched; the shell child writes the marker file
  // by itself.
  ASSERT_TRUE(shell->Start("/bin/sh", {"-c", "echo > '" + marker + "'"}));
  // The child runs on its own; give it ample time to leave its mark.
  for (int i = 0; i < 1000 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(marker));
  // A program that does not exist must make Start itself return false.
  EXPECT_FALSE(shell->Start(temp / "no-such-program", {}));
}

TEST(X11WindowFinder, FindsNothingWithoutADisplay) {
  // An empty DISPLAY leaves the finder without a display: Find returns 0, meaning no window, and
  // every window action fails.
  testutil::ScopedEnv display("DISPLAY", "");
  auto finder = CreateX11WindowFinder();
  EXPECT_EQ(finder->Find("", "Any"), 0u);
  EXPECT_FALSE(finder->BringToTop(1));
  EXPECT_FALSE(finder->PostClose(1));
}

// ---------------------------------------------------------------- simulated ports

class CFakeFinder : public IWindowFinder {
 public:
  std::vector<std::string> calls;
  WindowId Find(const std::string& className, const std::string& title) override {
    calls.push_back("find " + className + "|" + title);
    return 42;
  }
  bool BringToTop(WindowId id) override {
    calls.push_back("top " + std::to_string(id));
    return true;
  }
  bool PostClose(WindowId id) override {
    calls.push_back("close " + std::to_string(id));
    return true;
  }
};

TEST(SimMutexes, WorldProcessesHoldTheirNamesAndTheRestIsReal) {
  TempDir temp;
  SimWorld world;
  // A world process with a listed mutex name stands for a program already holding that name.
  world.processes.push_back({.pid = 7, .name = "setup", .path = "", .mutexes = {"SetupRunning"}});
  auto mutexes = CreateSimMutexes(world, CreateLockFileMutexes(temp.path()));
  // The world's names report as existing on every Create, with no handle having been kept.
  EXPECT_TRUE(mutexes->Create("SetupRunning", false)->AlreadyExisted());
  EXPECT_TRUE(mutexes->Create("SetupRunning", false)->AlreadyExisted());
  // Names not in the world go to the lock-file mutexes passed in, so they behave like real locks.
  auto own = mutexes->Create("Ours", true);
  EXPECT_FALSE(own->AlreadyExisted());
  EXPECT_TRUE(mutexes->Create("Ours", false)->AlreadyExisted());
}

TEST(SimWindowFinder, WorldWindowsComeFirstAndTheRestIsReal) {
  SimWorld world;
  world.windows = {{.title = "Setup", .className = "SetupClass"}, {.title = "Other", .className = "X"}};
  auto real = std::make_unique<CFakeFinder>();
  CFakeFinder* fake = real.get();
  auto finder = CreateSimWindowFinder(world, std::move(real));

  // An empty class or title matches any, so each world window can be found by one field alone.
  WindowId setup = finder->Find("SetupClass", "");
  WindowId other = finder->Find("", "Other");
  EXPECT_NE(setup, 0u);
  EXPECT_NE(other, 0u);
  EXPECT_NE(setup, other);
  // Asking with both fields of the same world window gives the same id as asking by class alone.
  EXPECT_EQ(finder->Find("SetupClass", "Setup"), setup);
  EXPECT_TRUE(finder->BringToTop(setup));
  EXPECT_TRUE(finder->PostClose(other));
  EXPECT_TRUE(fake->calls.empty()) << "world windows never reach the real desktop";

  // Class X belongs to "Other" and title Setup to the other window, so no world window matches and
  // the call falls through to the real finder.
  EXPECT_EQ(finder->Find("X", "Setup"), 42u);   // both must match
  // 42 is not a world id, so BringToTop is passed on to the real finder.
  EXPECT_TRUE(finder->BringToTop(42));
  EXPECT_THAT(fake->calls, testing::ElementsAre("find X|Setup", "top 42"));
}

TEST(SimPorts, OsVersionFileVersionsAndFolders) {
  TempDir temp;
  testutil::ScopedEnv data("XDG_DATA_HOME", temp / "data");
  SimWorld world;
  // A world with no os set gives no version at all.
  EXPECT_EQ(CreateSimOsVersion(world)->Query(), std::nullopt);
  world.os = OsVersionInfo{.platformId = kPlatformWin9x, .major = 4, .minor = 10, .build = 2222,
                           .servicePack = "A"};
  auto os = CreateSimOsVersion(world)->Query();
  ASSERT_TRUE(os.has_value());
  EXPECT_EQ(os->build, 2222u);
  EXPECT_EQ(os->servicePack, "A");

  // A path listed in the world answers from the world without reading the file.
  world.fileVersions["/opt/app.exe"] = FileVersion{{5, 4, 3, 2}};
  auto versions = CreateSimFileVersion(world, CreateElfFileVersion());
  EXPECT_EQ(versions->Read("/opt/app.exe"), (FileVersion{{5, 4, 3, 2}}));
  // Paths not in the world fall through to the real ELF reader, here reading this test program.
  EXPECT_EQ(versions->Read(versions->OwnProgramPath())->Text(), CORVAN_TEST_VERSION);

  // The world's windows folder is used and created by SystemFolders.
  world.windowsFolder = temp / "world-windows";
  auto folders = CreateSimSystemFolders(world);
  EXPECT_EQ(folders->WindowsFolder(), temp / "world-windows");
  EXPECT_TRUE(fs::is_directory(temp / "world-windows"));
  // The system folder is not placed under the world's windows folder but under XDG_DATA_HOME.
  EXPECT_EQ(folders->SystemFolder(), temp / "data/Corvan/Windows/System32");
  EXPECT_TRUE(fs::is_directory(temp / "data/Corvan/Windows/System32"));
}

TEST(SimShell, RecordsAndPrintsWhatItWasAskedToDo) {
  CSimShell shell;
  testing::internal::CaptureStdout();
  // Open and Start each print one line and record what they were given; Start prints and records
  // only the program path, not its arguments.
  EXPECT_TRUE(shell.Open("https://example.org/a b"));
  EXPECT_TRUE(shell.Start("/opt/setup", {"-q"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "shell open: https://example.org/a b\nshell start: /opt/setup\n");
  EXPECT_THAT(shell.Opened(), testing::ElementsAre("https://example.org/a b"));
  EXPECT_THAT(shell.Started(), testing::ElementsAre("/opt/setup"));
}

}  // namespace
