/*
 * Tests the file-backed registry, its text store and the simulated registry built from a world.
 * Most file tests write through one store, then open a fresh store on the same folder, so whatever
 * they check must have reached the disk. The fixture gives each test its own folder and its own
 * XDG_CACHE_HOME, because opening a store seeds the user hive's cache value from that variable and
 * creates the folder it names. Parser tests check the line number reported for each kind of
 * malformed text, and the root tests check name conversion in both directions.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "TestUtil.h"
#include "common/RegistryStore.h"
#include "linux/LinuxBackends.h"
#include "platform/SystemFolders.h"
#include "platform/World.h"
#include "sim/SimBackends.h"

// Failures show a value in the file's own notation.
static void PrintTo(const RegValue& v, std::ostream* os) {
  // Serializes a store holding only this value under the empty key and the empty value name, then
  // keeps the text from the last "@=", which is that value's line in the file format.
  CRegistryStore s;
  s.SetValue("", "", v);
  const std::string text = s.Serialize();
  *os << text.substr(text.rfind("@="));
}

namespace {

using testutil::ScopedEnv;
using testutil::TempDir;
namespace fs = std::filesystem;

struct NamedValue {
  std::string name;
  RegValue value;
};

// Every byte value from 0 to 255, including NUL and bytes that are not valid UTF-8.
std::string EveryByte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// Builds binary bytes and then changes the type to None.
RegValue NoneValue(std::vector<std::uint8_t> bytes) {
  RegValue v = RegValue::Bin(std::move(bytes));
  v.type = RegType::None;
  return v;
}

// Files in the folder whose names start with the prefix, with their bytes.
std::map<std::string, std::string> FilesStartingWith(const std::string& folder,
                                                     const std::string& prefix) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // rfind with position 0 only matches at the start, so this is a starts-with test.
    if (name.rfind(prefix, 0) == 0) out[name] = testutil::ReadFile(e.path().string());
  }
  return out;
}

// Every store gets a private cache home, so the seeded folder stays in the test folder.
class FileRegistryTest : public testing::Test {
 protected:
  std::string Folder() const { return tmp / "reg"; }
  std::unique_ptr<IRegistry> Open() const { return CreateFileRegistry(Folder()); }

  TempDir tmp;
  // Declared after tmp, so tmp exists when this member is built from its path and is destroyed
  // after it.
  ScopedEnv cache{"XDG_CACHE_HOME", tmp / "cache"};
};

TEST_F(FileRegistryTest, EveryValueTypeRoundTripsThroughAFreshStore) {
  const std::string bytes = EveryByte();
  // The cases include the default value (empty name), escape and quote characters, every byte,
  // multi-strings with empty entries at either end, a multi of no entries next to a multi of one
  // empty entry, both dword limits, and a value name holding quotes, "=", a newline and a
  // backslash.
  const std::vector<NamedValue> cases = {
      {"", RegValue::Str("the default value")},
      {"empty", RegValue::Str("")},
      {"awkward", RegValue::Str("a\nb\r\n\ttab \\x\\ \"q\" 'q' %TEMP% [k] =,; #")},
      {"utf8 Grüße", RegValue::Str("Grüße 日本語 \xF0\x9F\x98\x80")},
      {"every byte", RegValue::Str(bytes)},
      {"expand", RegValue::Str("%LOCALAPPDATA%\\Corvan\\", RegType::ExpandString)},
      {"link", RegValue::Str("\\Registry\\Machine\\Software", RegType::Link)},
      {"multi", RegValue::Multi({"a", "", "b,c", "\"q\"", "x\ny", bytes, ""})},
      {"multi of one empty", RegValue::Multi({""})},
      {"multi of none", RegValue::Multi({})},
      {"dword 0", RegValue::Dword(0)},
      {"dword max", RegValue::Dword(0xffffffffu)},
      {"binary empty", RegValue::Bin({})},
      {"binary", RegValue::Bin(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))},
      {"none", NoneValue({0, 1, 0xfe})},
      {"name \"with\" = and\nnewline \\", RegValue::Dword(7)},
  };
  // The key name holds a space, non-ASCII letters, brackets, "%", a tab, "#" and ";", characters a
  // line-based text format has to escape.
  const std::string key = "Soft ware\\Ünï [x]]\\100%\\tab\there\\#;";
  {
    // The store is destroyed at the end of this block, so the fresh store below can only see what
    // was written to disk.
    auto reg = Open();
    for (const auto& c : cases) ASSERT_TRUE(reg->SetValue(RegRoot::HKLM, key, c.name, c.value));
  }
  auto fresh = Open();
  std::vector<std::string> names;
  for (const auto& c : cases) {
    names.push_back(c.name);
    EXPECT_EQ(fresh->GetValue(RegRoot::HKLM, key, c.name), c.value) << c.name;
  }
  EXPECT_EQ(fresh->EnumValues(RegRoot::HKLM, key), names);   // in the order first set
  // The tab-containing component must come back as a single subkey name.
  EXPECT_EQ(fresh->EnumKeys(RegRoot::HKLM, "Soft ware\\Ünï [x]]\\100%"),
            std::vector<std::string>{"tab\there"});
}

TEST_F(FileRegistryTest, NamesMatchWithoutCaseAndKeepTheirFirstCase) {
  {
    auto reg = Open();
    ASSERT_TRUE(reg->SetValue(RegRoot::HKCR, "Software\\Corvan", "Name", RegValue::Dword(1)));
    // Writing the same key and name in other case overwrites the value (2) but keeps the case
    // first written.
    ASSERT_TRUE(reg->SetValue(RegRoot::HKCR, "SOFTWARE\\corvan", "NAME", RegValue::Dword(2)));
    ASSERT_TRUE(reg->CreateKey(RegRoot::HKCR, "software\\Beta\\Empty"));
    ASSERT_TRUE(reg->CreateKey(RegRoot::HKCR, "software\\alpha"));
  }
  auto reg = Open();
  // Leading, trailing and doubled backslashes are ignored, along with case.
  for (const std::string path :
       {"Software\\Corvan", "\\software\\\\CORVAN\\", "sOfTwArE\\cOrVaN\\\\"}) {
    EXPECT_EQ(reg->GetValue(RegRoot::HKCR, path, "name"), RegValue::Dword(2)) << path;
  }
  EXPECT_EQ(reg->EnumValues(RegRoot::HKCR, "software\\corvan"), std::vector<std::string>{"Name"});
  EXPECT_EQ(reg->EnumKeys(RegRoot::HKCR, ""), std::vector<std::string>{"Software"});
  // Subkeys list in order ignoring case, so "alpha" comes before "Beta".
  EXPECT_EQ(reg->EnumKeys(RegRoot::HKCR, "Software"),
            (std::vector<std::string>{"alpha", "Beta", "Corvan"}));
  EXPECT_TRUE(reg->KeyExists(RegRoot::HKCR, "software\\beta\\empty"));   // empty leaf survives
  EXPECT_FALSE(reg->KeyExists(RegRoot::HKCR, "software\\gamma"));
  EXPECT_TRUE(reg->EnumKeys(RegRoot::HKCR, "software\\gamma").empty());
  EXPECT_FALSE(reg->GetValue(RegRoot::HKCR, "software\\corvan", "other"));
  EXPECT_FALSE(reg->GetValue(RegRoot::HKCC, "software\\corvan", "name"));   // roots are apart
}

TEST_F(FileRegistryTest, DeleteTreeRemovesTheKeyWithItsSubkeysAndNothingElse) {
  auto reg = Open();
  const RegRoot r = RegRoot::HKU;
  reg->SetValue(r, "A", "keep", RegValue::Dword(1));
  reg->SetValue(r, "A\\B", "gone", RegValue::Dword(2));
  reg->SetValue(r, "A\\B\\C\\D", "gone", RegValue::Dword(3));
  reg->SetValue(r, "A\\Bx", "keep", RegValue::Dword(4));   // shares a name prefix
  reg->SetValue(r, "B", "keep", RegValue::Dword(5));       // same name elsewhere

  // The path matches without case, and the call returns true when a key was removed.
  EXPECT_TRUE(reg->DeleteTree(r, "a\\b"));
  EXPECT_FALSE(reg->DeleteTree(r, "A\\B"));   // already gone
  EXPECT_FALSE(reg->DeleteTree(r, "Nowhere\\B"));

  // A fresh store confirms that the deletion reached the disk.
  auto fresh = Open();
  EXPECT_FALSE(fresh->KeyExists(r, "A\\B"));
  EXPECT_FALSE(fresh->KeyExists(r, "A\\B\\C"));
  EXPECT_EQ(fresh->EnumKeys(r, "A"), std::vector<std::string>{"Bx"});
  EXPECT_EQ(fresh->GetValue(r, "A", "keep"), RegValue::Dword(1));
  EXPECT_EQ(fresh->GetValue(r, "A\\Bx", "keep"), RegValue::Dword(4));
  EXPECT_EQ(fresh->GetValue(r, "B", "keep"), RegValue::Dword(5));
  // Made again, the key starts empty.
  ASSERT_TRUE(fresh->CreateKey(r, "A\\B"));
  // Nothing from the deleted subtree comes back.
  EXPECT_TRUE(fresh->EnumValues(r, "A\\B").empty());
  EXPECT_TRUE(fresh->EnumKeys(r, "A\\B").empty());
}

TEST_F(FileRegistryTest, DeleteTreeNeedsTheRightOnEveryKeyAndNeverTakesARoot) {
  auto reg = Open();
  const RegRoot r = RegRoot::HKLM;
  reg->SetValue(r, "Enum\\Dev\\0001\\Params", "v", RegValue::Dword(1));
  reg->SetValue(r, "Other", "v", RegValue::Dword(2));
  // The access right is set on the middle key; its Params child is left at Default.
  ASSERT_TRUE(reg->SetAccess(r, "Enum\\Dev\\0001", KeyAccess::SystemOnly));

  EXPECT_FALSE(reg->DeleteTree(r, "Enum\\Dev"));   // a system-only key below
  // The key that is itself system-only cannot be deleted either.
  EXPECT_FALSE(reg->DeleteTree(r, "Enum\\Dev\\0001"));
  // The failed attempts removed nothing, not even keys the check passed before reaching the
  // system-only one.
  EXPECT_TRUE(Open()->KeyExists(r, "Enum\\Dev\\0001\\Params"));
  // An empty path, and paths made only of backslashes, all name the root.
  for (const std::string root : {"", "\\", "\\\\"}) EXPECT_FALSE(reg->DeleteTree(r, root)) << root;
  EXPECT_TRUE(Open()->KeyExists(r, "Other"));

  ASSERT_TRUE(reg->SetAccess(r, "Enum\\Dev\\0001", KeyAccess::InteractiveFullAccess));
  // Once the right is relaxed, the same delete succeeds, and only the key above survives.
  EXPECT_TRUE(reg->DeleteTree(r, "Enum\\Dev"));
  EXPECT_FALSE(Open()->KeyExists(r, "Enum\\Dev"));
  EXPECT_TRUE(Open()->KeyExists(r, "Enum"));
}

TEST_F(FileRegistryTest, DeleteValueRemovesOnlyThatValue) {
  auto reg = Open();
  reg->SetValue(RegRoot::HKLM, "K", "", RegValue::Str("default"));
  reg->SetValue(RegRoot::HKLM, "K", "x", RegValue::Str("x"));
  // Both key and value names match without case.
  EXPECT_TRUE(reg->DeleteValue(RegRoot::HKLM, "k", "X"));
  EXPECT_FALSE(reg->DeleteValue(RegRoot::HKLM, "K", "x"));
  EXPECT_FALSE(reg->DeleteValue(RegRoot::HKLM, "Missing", "x"));
  // Only the default value, whose name is empty, remains.
  EXPECT_EQ(Open()->EnumValues(RegRoot::HKLM, "K"), std::vector<std::string>{""});
}

TEST_F(FileRegistryTest, AccessRoundTrips) {
  const std::vector<std::pair<std::string, KeyAccess>> cases = {
      {"Default", KeyAccess::Default},
      {"System\\Only", KeyAccess::SystemOnly},
      {"Interactive", KeyAccess::InteractiveFullAccess},
  };
  {
    auto reg = Open();
    for (const auto& [path, access] : cases) {
      // Setting a value below the path creates both the key and its Sub subkey.
      reg->SetValue(RegRoot::HKLM, path + "\\Sub", "v", RegValue::Dword(1));
      ASSERT_TRUE(reg->SetAccess(RegRoot::HKLM, path, access));
    }
    // Setting access on a missing key fails and does not create the key.
    EXPECT_FALSE(reg->SetAccess(RegRoot::HKLM, "Missing", KeyAccess::SystemOnly));
  }
  auto fresh = Open();
  for (const auto& [path, access] : cases) {
    EXPECT_EQ(fresh->GetAccess(RegRoot::HKLM, path), access) << path;
    // A key's access is not passed down to its subkeys.
    EXPECT_EQ(fresh->GetAccess(RegRoot::HKLM, path + "\\Sub"), KeyAccess::Default) << path;
  }
  EXPECT_FALSE(fresh->GetAccess(RegRoot::HKLM, "Missing"));
  EXPECT_FALSE(fresh->KeyExists(RegRoot::HKLM, "Missing"));
}

TEST_F(FileRegistryTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kWriters = 3;
  constexpr int kValuesEach = 40;
  Open();   // the folder exists before the race
  int gate[2];
  // All children block reading this pipe until the parent closes it, so their writes start
  // together.
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child drops its inherited write end; otherwise its own copy would keep the pipe open
      // and the read would never see end of file.
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);   // returns when the parent closes the gate
      // Each child opens its own store after the gate opens, as a separate process would.
      auto reg = CreateFileRegistry(Folder());
      for (int i = 0; i < kValuesEach; ++i) {
        const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
        // _exit leaves the child without running gtest or atexit handlers inherited from the
        // parent.
        if (!reg->SetValue(RegRoot::HKCU, "Race", name, RegValue::Dword(i))) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  // Closing the parent's ends releases every waiting child at once.
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto reg = Open();
  // 3 writers × 40 values = 120 names, all in one key.
  EXPECT_EQ(reg->EnumValues(RegRoot::HKCU, "Race").size(), std::size_t{kWriters * kValuesEach});
  std::vector<std::string> lost;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
      if (reg->GetValue(RegRoot::HKCU, "Race", name) != RegValue::Dword(i)) lost.push_back(name);
    }
  }
  EXPECT_EQ(lost, std::vector<std::string>{});
  EXPECT_TRUE(reg->GetValue(RegRoot::HKCU, kShellFoldersKey, "cache"));   // the seed too
  // No file with the hive's name followed by a dot may remain once the writers are done.
  EXPECT_TRUE(FilesStartingWith(Folder(), "HKCU.reg.").empty());   // no temporaries left
}

TEST_F(FileRegistryTest, CorruptFileIsSetAsideAndTheStoreGoesOn) {
  auto reg = Open();
  const std::string data = Folder() + "/HKLM.reg";
  // Text without the expected header and with raw control bytes, so the file cannot be parsed.
  const std::string first = "not a registry\n\x01\xff\n";
  testutil::WriteFile(data, first);

  testing::internal::CaptureStderr();
  // The first access finds the corrupt file, sets it aside, and treats the hive as empty instead
  // of failing.
  EXPECT_TRUE(reg->EnumKeys(RegRoot::HKLM, "").empty());
  const std::string message = testing::internal::GetCapturedStderr();

  auto aside = FilesStartingWith(Folder(), "HKLM.reg.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside.begin()->second, first);
  // The single stderr line must name both the original path and the name it was moved to.
  EXPECT_NE(message.find(data), std::string::npos) << message;
  EXPECT_NE(message.find(aside.begin()->first), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);

  // The store keeps working after the file was set aside, and the write reaches disk.
  ASSERT_TRUE(reg->SetValue(RegRoot::HKLM, "K", "before", RegValue::Dword(1)));
  EXPECT_EQ(Open()->GetValue(RegRoot::HKLM, "K", "before"), RegValue::Dword(1));

  // A second corrupt file, likely within the same second, must not replace the first.
  const std::string second = "CorvanRegistry 1\n[K]\n\"x\"=dword:zz\n";
  testutil::WriteFile(data, second);
  // The write rereads the file, finds it corrupt, and moves it aside under a second name.
  ASSERT_TRUE(reg->SetValue(RegRoot::HKLM, "K", "after", RegValue::Dword(2)));
  aside = FilesStartingWith(Folder(), "HKLM.reg.corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents;
  for (const auto& [name, bytes] : aside) contents.push_back(bytes);
  // The order of the aside names is not fixed, so both orders are accepted.
  EXPECT_TRUE((contents == std::vector<std::string>{first, second}) ||
              (contents == std::vector<std::string>{second, first}));
  auto fresh = Open();
  // Only "after" remains, because "before" lived in the file that was moved aside.
  EXPECT_EQ(fresh->EnumValues(RegRoot::HKLM, "K"), std::vector<std::string>{"after"});
}

TEST_F(FileRegistryTest, NewUserHiveHoldsTheCacheFolderFromXdgCacheHome) {
  const std::string expected = tmp / "cache/Corvan";
  {
    auto reg = Open();
    // Opening a store with no user hive writes the cache folder under XDG_CACHE_HOME and creates
    // that folder.
    EXPECT_EQ(reg->GetValue(RegRoot::HKCU, kShellFoldersKey, "cache"), RegValue::Str(expected));
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_TRUE(fs::exists(Folder() + "/HKCU.reg"));
    // Only the user hive gets the seed.
    EXPECT_FALSE(reg->GetValue(RegRoot::HKLM, kShellFoldersKey, "cache"));
    ASSERT_TRUE(reg->DeleteValue(RegRoot::HKCU, kShellFoldersKey, "cache"));
  }
  // An existing hive is the user's: the value is not put back.
  EXPECT_FALSE(Open()->GetValue(RegRoot::HKCU, kShellFoldersKey, "cache"));
}

TEST(RegistryStoreParse, MalformedTextNamesTheLine) {
  const std::string h = "CorvanRegistry 1\n";
  const std::vector<std::pair<std::string, int>> cases = {
      {"garbage\n", 1},
      {"\n" + h, 1},
      {h + "\"x\"=dword:1\n", 2},
      {h + "[A\n", 2},
      {h + "[A%zz]\n", 2},
      {h + "[A]\n\"x\"=string:\"abc\n", 3},
      {h + "[A]\n\"x\"=string:\"a\\q\"\n", 3},
      {h + "[A]\n\"x\"=string:\"a\"b\n", 3},
      {h + "[A]\n\"x\"=dword:123456789\n", 3},
      {h + "[A]\n\"x\"=dword:\n", 3},
      {h + "[A]\n\"x\"=hex:0g\n", 3},
      {h + "[A]\n\"x\"=hex:01,\n", 3},
      {h + "[A]\n\"x\"=hex:0102\n", 3},
      {h + "[A]\n\"x\"=multi:\"a\"\"b\"\n", 3},
      {h + "[A]\n\"x\"=qword:1\n", 3},
      {h + "[A]\naccess=Everyone\n", 3},
      {h + "[A]\n\n# note\n\"x\"=dword:1\n\"X\"=dword:2\n", 6},
      {h + "[A]\nx=dword:1\n", 3},
  };
  for (const auto& [text, line] : cases) {
    const auto result = CRegistryStore::Parse(text);
    EXPECT_FALSE(result.store) << text;
    EXPECT_EQ(result.line, line) << text;
    EXPECT_FALSE(result.error.empty()) << text;
  }
}

TEST(RegistryStoreParse, AcceptsHandEditsAndEmptyText) {
  // Empty text parses as an empty store without needing a header.
  EXPECT_TRUE(CRegistryStore::Parse("").store);
  const auto result = CRegistryStore::Parse(
      "CorvanRegistry 1\r\n; comment\r\n\r\n[\\A\\\\b\\]\r\n@=dword:2A\r\n\"l\"=hex(11):01\r\n");
  ASSERT_TRUE(result.store) << result.line << ": " << result.error;
  EXPECT_EQ(result.store->GetValue("a\\B", ""), RegValue::Dword(42));
  RegValue other = RegValue::Bin({1});
  other.type = static_cast<RegType>(11);
  EXPECT_EQ(result.store->GetValue("a\\B", "L"), other);
  // Serializing and parsing again keeps that numeric type.
  EXPECT_EQ(CRegistryStore::Parse(result.store->Serialize()).store->GetValue("A\\b", "l"), other);
}

TEST(RegistryRoots, NamesConvertBothWaysWithoutCase) {
  const std::vector<std::pair<std::string, std::optional<RegRoot>>> cases = {
      {"HKCU", RegRoot::HKCU},
      {"hkey_local_machine", RegRoot::HKLM},
      {"HKEY_CLASSES_ROOT", RegRoot::HKCR},
      {"Hku", RegRoot::HKU},
      {"HKEY_DYN_DATA", RegRoot::HKDD},
      {"HKEY_CURRENT_CONFIG", RegRoot::HKCC},
      {"hkpd", RegRoot::HKPD},
      {"HKCU\\", std::nullopt},
      {"HKEY_CURRENT", std::nullopt},
      {"", std::nullopt},
  };
  // Short and long names are accepted in any case; a trailing backslash, a partial name and an
  // empty name are rejected.
  for (const auto& [name, root] : cases) EXPECT_EQ(RegRootFromName(name), root) << name;
  for (RegRoot r : {RegRoot::HKCR, RegRoot::HKCU, RegRoot::HKLM, RegRoot::HKU, RegRoot::HKPD,
                    RegRoot::HKCC, RegRoot::HKDD}) {
    // Every root's name converts back to the same root.
    EXPECT_EQ(RegRootFromName(RegRootName(r)), r) << RegRootName(r);
  }
}

TEST(SimRegistry, StartsFromTheWorldAndSeedsTheCacheFolderOnlyWhenUnset) {
  TempDir tmp;
  ScopedEnv cache("XDG_CACHE_HOME", tmp / "cache");
  SimWorld world;
  // Each world entry gives a root, a key path, its values and the key's access.
  world.registry = {
      {RegRoot::HKLM, "Software\\Corvan",
       {{"Version", RegValue::Str("2.6")}, {"", RegValue::Dword(1)}}, KeyAccess::SystemOnly},
      {RegRoot::HKCU, "Software\\Corvan\\Empty", {}, KeyAccess::Default},
  };
  auto reg = CreateSimRegistry(world);
  EXPECT_EQ(reg->GetValue(RegRoot::HKLM, "SOFTWARE\\corvan", "version"), RegValue::Str("2.6"));
  EXPECT_EQ(reg->GetValue(RegRoot::HKLM, "Software\\Corvan", ""), RegValue::Dword(1));
  EXPECT_EQ(reg->GetAccess(RegRoot::HKLM, "Software\\Corvan"), KeyAccess::SystemOnly);
  EXPECT_TRUE(reg->KeyExists(RegRoot::HKCU, "Software\\Corvan\\Empty"));
  // Each root is its own tree, so a key under HKCU does not appear under HKLM.
  EXPECT_FALSE(reg->KeyExists(RegRoot::HKLM, "Software\\Corvan\\Empty"));
  // The world set no cache value, so the simulated registry seeds it from XDG_CACHE_HOME and
  // creates the folder.
  EXPECT_EQ(reg->GetValue(RegRoot::HKCU, kShellFoldersKey, "cache"),
            RegValue::Str(tmp / "cache/Corvan"));
  EXPECT_TRUE(fs::is_directory(tmp / "cache/Corvan"));
  // A later write may change the value's type as well as its contents.
  ASSERT_TRUE(reg->SetValue(RegRoot::HKLM, "Software\\Corvan", "Version", RegValue::Dword(3)));
  EXPECT_EQ(reg->GetValue(RegRoot::HKLM, "software\\corvan", "VERSION"), RegValue::Dword(3));

  // When the world already sets the cache value, even as a multi-string, it is kept as it is and
  // not seeded.
  world.registry.push_back({RegRoot::HKCU, kShellFoldersKey,
                            {{"cache", RegValue::Multi({"C:\\Cache"})}}, KeyAccess::Default});
  EXPECT_EQ(CreateSimRegistry(world)->GetValue(RegRoot::HKCU, kShellFoldersKey, "cache"),
            RegValue::Multi({"C:\\Cache"}));
}

}  // namespace
