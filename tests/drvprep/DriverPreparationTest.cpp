/*
 * Tests driver preparation against a simulated platform whose Windows folder and HKLM keys come
 * from a JSON world built for each test. The fixture writes INF files into a scratch INF folder.
 * Run adds the OS and folder sections, builds the platform, and calls PrepareDriver with stdout
 * captured. It then returns the platform so the test can inspect the registry and the list kept by
 * the simulated INF installer. The cases cover which oem copies are deleted, which device keys go,
 * the install order, the 9x path, failing installs, the undoing of an access grant, and the
 * library's exported entry point.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "DriverPreparation.h"
#include "TestUtil.h"
#include "platform/AsciiText.h"
#include "platform/Platform.h"
#include "sim/SimInfInstaller.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testutil::ReadFile;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::WriteFile;

// The device enumeration key used on nt; the 9x test uses the shorter Enum\\USB under HKLM
// instead.
constexpr const char* kUsbKey = "System\\CurrentControlSet\\Enum\\USB";
const std::string kInfFixtures = testutil::SourceDir() + "/tests/drvprep/inf";

// Writes the little-endian byte order mark, then each character followed by a zero byte: "ab"
// gives FF FE 61 00 62 00.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += {c, '\0'};
  return out;
}

json Key(const std::string& path, const std::string& access, json values = json::object()) {
  return {{"key", "HKLM\\" + path}, {"access", access}, {"values", std::move(values)}};
}

// A simulated machine whose Windows folder is a scratch folder.
class DriverPreparationTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(Inf()); }

  std::string Inf() const { return tmp / "windows/INF"; }
  void PutInf(const std::string& name, const std::string& bytes) { WriteFile(Inf() + "/" + name, bytes); }
  void PutDriverInfs() {
    for (const char* name : {"ovxusb.inf", "W60.inf", "W60USBDMB.inf"})
      fs::copy_file(kInfFixtures + "/" + name, Inf() + "/" + name);
  }

  PlatformContext Run(const std::string& platform = "nt") {
    // major is 4 for "9x" and 5 for any other platform name.
    world["os"] = {{"platform", platform}, {"major", platform == "9x" ? 4 : 5}};
    world["folders"] = {{"windows", tmp / "windows"}};
    PlatformContext p = CreateSimPlatform(ParseWorld(world.dump(), tmp / "world.json"));
    // Captures stdout only to keep the test output quiet; the text is discarded.
    testing::internal::CaptureStdout();
    PrepareDriver(p);
    testing::internal::GetCapturedStdout();
    return p;
  }

  static std::vector<std::string> Installed(PlatformContext& p) {
    // The reference cast throws if the platform was built with a different installer, which fails
    // the test.
    return dynamic_cast<CSimInfInstaller&>(*p.infInstaller).Installed();
  }

  TempDir tmp;
  // Points the cache folder into the scratch folder, so anything cached during a run is removed
  // with it.
  ScopedEnv cache{"XDG_CACHE_HOME", tmp / "cache"};
  // Tests replace "registry" or add "drivers" before calling Run, which fills in the rest.
  json world = {{"registry", json::array()}};
};

TEST_F(DriverPreparationTest, StaleCopiesOfTheMakersInfGoWithTheirPnfOthersStay) {
  const std::string marker = "; W60.INF - Installation INF file for the Corvan Internet Audio";
  PutInf("oem0.inf", "; w60.inf - installation inf file for the corvan internet audio\r\n[Version]\r\n");
  PutInf("oem0.PNF", "precompiled");
  PutInf("oem7.inf", "[Version]\r\n; " + Upper(marker) + " player\r\n");
  PutInf("oem7.PNF", "precompiled");
  PutInf("oem12.inf", Utf16Le(marker + "\r\n[Version]\r\n"));   // the system's UTF-16 copy
  PutInf("oem12.PNF", "precompiled");
  PutInf("oem3.inf", "; Another vendor's scanner\r\n[Version]\r\n");
  PutInf("oem3.PNF", "precompiled");
  // The length 17 keeps the zero byte after the 16 characters, so the marker sits behind it.
  PutInf("oem4.inf", std::string("; Another vendor\0", 17) + marker);   // after a zero byte: not text
  PutInf("oem998.inf", marker);
  PutInf("oem999.inf", marker);   // past the last copy the system numbers
  PutInf("oem1000.inf", marker);
  // Going by the expectations below, a copy is found whatever its case, wherever the marker line
  // sits, and also in UTF-16. Its PNF goes with it. Numbers from 999 up are left alone.
  Run();
  for (const char* gone : {"oem0.inf", "oem0.PNF", "oem7.inf", "oem7.PNF", "oem12.inf", "oem12.PNF", "oem998.inf"})
    EXPECT_FALSE(fs::exists(Inf() + "/" + gone)) << gone;
  for (const char* kept : {"oem3.inf", "oem3.PNF", "oem4.inf", "oem999.inf", "oem1000.inf"})
    EXPECT_TRUE(fs::exists(Inf() + "/" + kept)) << kept;
}

TEST_F(DriverPreparationTest, TheDeviceKeyGoesWithItsNestedSystemOnlyKeysAndNothingElse) {
  const std::string device = std::string(kUsbKey) + "\\VID_4102&PID_1024";
  // The device's nested keys include one with "default" access, and the whole tree is still
  // expected to go. Its parent and a second device must stay, and that device keeps its access.
  world["registry"] = {
      Key(device, "system-only"),
      Key(device + "\\5&1a2b3c&0&1", "system-only", {{"Driver", {{"type", "sz"}, {"data", "x"}}}}),
      Key(device + "\\5&1a2b3c&0&1\\Device Parameters", "system-only"),
      Key(device + "\\6&0&2", "default"),
      Key(std::string(kUsbKey) + "\\VID_4102&PID_1113", "system-only"),
  };
  PlatformContext p = Run();
  EXPECT_FALSE(p.registry->KeyExists(RegRoot::HKLM, device));
  EXPECT_TRUE(p.registry->KeyExists(RegRoot::HKLM, kUsbKey));
  EXPECT_EQ(p.registry->GetAccess(RegRoot::HKLM, std::string(kUsbKey) + "\\VID_4102&PID_1113"),
            KeyAccess::SystemOnly);
}

TEST_F(DriverPreparationTest, TheDriverInfsAreInstalledInOrderOnlyWhenPresent) {
  struct Case {
    std::vector<std::string> present;
    std::vector<std::string> installed;
  };
  // The install order is fixed whatever the order the files were written in. Names that merely
  // look alike, as in the third case, install nothing.
  const std::vector<Case> cases = {
      {{"W60USBDMB.inf", "ovxusb.inf", "W60.inf"}, {"ovxusb.inf", "W60.inf", "W60USBDMB.inf"}},
      {{"W60USBDMB.inf", "ovxusb.inf"}, {"ovxusb.inf", "W60USBDMB.inf"}},
      {{"oem5.inf", "w60usb.inf"}, {}},
  };
  for (const auto& c : cases) {
    // The fixture creates the folder only once, so each case clears it and starts again.
    fs::remove_all(Inf());
    fs::create_directories(Inf());
    for (const auto& name : c.present) PutInf(name, "[Version]\r\n");
    PlatformContext p = Run();
    std::vector<std::string> expected;
    for (const auto& name : c.installed) expected.push_back(Inf() + "/" + name);
    EXPECT_EQ(Installed(p), expected);
  }
}

TEST_F(DriverPreparationTest, WithoutDriverInfsTheCopiesAndTheKeyStillGo) {
  world["registry"] = {Key(std::string(kUsbKey) + "\\VID_4102&PID_1024\\1", "system-only")};
  PutInf("oem2.inf", "; W60.INF - Installation INF file for the Corvan Internet Audio\r\n");
  PlatformContext p = Run();
  EXPECT_TRUE(Installed(p).empty());
  EXPECT_FALSE(fs::exists(Inf() + "/oem2.inf"));
  EXPECT_FALSE(p.registry->KeyExists(RegRoot::HKLM, std::string(kUsbKey) + "\\VID_4102&PID_1024"));
}

TEST_F(DriverPreparationTest, OnWindows9xOnlyTheOldDeviceKeyGoes) {
  world["registry"] = {Key("Enum\\USB\\VID_4102&PID_1024\\0001", "default"),
                       Key(std::string(kUsbKey) + "\\VID_4102&PID_1024", "default")};
  PutDriverInfs();
  PutInf("oem1.inf", "; W60.INF - Installation INF file for the Corvan Internet Audio\r\n");
  PlatformContext p = Run("9x");
  EXPECT_FALSE(p.registry->KeyExists(RegRoot::HKLM, "Enum\\USB\\VID_4102&PID_1024"));
  EXPECT_TRUE(p.registry->KeyExists(RegRoot::HKLM, "Enum\\USB"));
  EXPECT_TRUE(p.registry->KeyExists(RegRoot::HKLM, std::string(kUsbKey) + "\\VID_4102&PID_1024"));
  EXPECT_TRUE(fs::exists(Inf() + "/oem1.inf"));
  EXPECT_TRUE(Installed(p).empty());
}

TEST_F(DriverPreparationTest, FailingAndSlowInstallationsAreAwaitedAndPassedOver) {
  PutDriverInfs();
  // One install fails and one is slow, yet all three end up in Installed, so neither stops the
  // ones after it.
  world["drivers"] = {{"ovxusb.inf", "fail"}, {"w60.INF", 300}};
  PlatformContext p = Run();
  EXPECT_EQ(Installed(p).size(), 3u);   // the third came after the slow second had ended
}

// The grant is only for the delete: a key that cannot go keeps the access it had.
TEST_F(DriverPreparationTest, AGrantWhoseDeleteFailsIsTakenBack) {
  const std::string device = std::string(kUsbKey) + "\\VID_4102&PID_1024";
  world["registry"] = {Key(device, "system-only"), Key(device + "\\1", "default")};
  // Builds the platform directly instead of through Run, so the registry can be swapped before
  // PrepareDriver runs.
  PlatformContext p = CreateSimPlatform(ParseWorld(
      json{{"registry", world["registry"]}, {"folders", {{"windows", tmp / "windows"}}}}.dump(), tmp / "w.json"));

  // A registry that refuses every delete, as one held open by the system would.
  struct Refusing : IRegistry {
    IRegistry& real;
    explicit Refusing(IRegistry& r) : real(r) {}
    bool CreateKey(RegRoot r, const std::string& k) override { return real.CreateKey(r, k); }
    bool KeyExists(RegRoot r, const std::string& k) const override { return real.KeyExists(r, k); }
    std::vector<std::string> EnumKeys(RegRoot r, const std::string& k) const override { return real.EnumKeys(r, k); }
    std::vector<std::string> EnumValues(RegRoot r, const std::string& k) const override { return real.EnumValues(r, k); }
    std::optional<RegValue> GetValue(RegRoot r, const std::string& k, const std::string& n) const override {
      return real.GetValue(r, k, n);
    }
    bool SetValue(RegRoot r, const std::string& k, const std::string& n, const RegValue& v) override {
      return real.SetValue(r, k, n, v);
    }
    bool DeleteValue(RegRoot r, const std::string& k, const std::string& n) override { return real.DeleteValue(r, k, n); }
    // Only DeleteTree refuses; every other call passes straight to the real registry.
    bool DeleteTree(RegRoot, const std::string&) override { return false; }
    std::optional<KeyAccess> GetAccess(RegRoot r, const std::string& k) const override { return real.GetAccess(r, k); }
    bool SetAccess(RegRoot r, const std::string& k, KeyAccess a) override { return real.SetAccess(r, k, a); }
  };
  // Keeps the real registry so its state can be read after the wrapper has been used.
  auto real = std::move(p.registry);
  p.registry = std::make_unique<Refusing>(*real);
  PrepareDriver(p);
  // The device key is back to system-only, and the subkey still has its own access.
  EXPECT_EQ(real->GetAccess(RegRoot::HKLM, device), KeyAccess::SystemOnly);
  EXPECT_EQ(real->GetAccess(RegRoot::HKLM, device + "\\1"), KeyAccess::Default);
}

// The library the installer loads: one C function, and it always answers 1.
TEST(DrvPrepLibrary, ExportsOnlySetupDriverWhichReturnsOneInEveryWorld) {
  const std::string library = testutil::BinDir() + "/libDrvPrep.so";
  // Lists the library's defined dynamic symbols, and awk keeps those of code type (T, t, W or w).
  // The exact match below means SetupDriver is the only one.
  const auto [status, symbols] = testutil::Shell("nm -D --defined-only " + library + " | awk '$2 ~ /[TtWw]/ {print $3}'");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(symbols, "SetupDriver\n");

  TempDir tmp;
  ScopedEnv cache("XDG_CACHE_HOME", tmp / "cache");
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto setup = reinterpret_cast<int (*)()>(dlsym(handle, "SetupDriver"));
  ASSERT_NE(setup, nullptr);
  WriteFile(tmp / "world.json", json{{"folders", {{"windows", tmp / "windows"}}}}.dump());
  {
    // The environment variable names the world file the library reads. It is restored when the
    // block ends.
    ScopedEnv world("CORVAN_WORLD", tmp / "world.json");
    EXPECT_EQ(setup(), 1);
  }
  // An unreadable world must still give 1, with the failure reported on stderr.
  WriteFile(tmp / "broken.json", "{ not a world");
  {
    ScopedEnv world("CORVAN_WORLD", tmp / "broken.json");
    testing::internal::CaptureStderr();
    EXPECT_EQ(setup(), 1);   // the exception stays inside
    EXPECT_NE(testing::internal::GetCapturedStderr().find("driver preparation:"), std::string::npos);
  }
  dlclose(handle);
}

}  // namespace
