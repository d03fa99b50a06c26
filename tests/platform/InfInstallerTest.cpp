/*
 * Tests turning driver INF files into udev rules and installing them: decoding INF bytes to text,
 * collecting USB vendor and product ids, and building a rules text and a file name for each INF.
 * The installer tests point the settings at a temporary rules folder and at small shell scripts
 * that append their own command line to a log. Comparing that log shows the order and arguments of
 * each tool call, and the pkexec script's exit status is set through PKEXEC_STATUS.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>

#include "TestUtil.h"
#include "linux/UdevRules.h"
#include "platform/InfText.h"

namespace {

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

// The players' INF files kept with the source tree's test data.
const std::string kInfFixtures = testutil::SourceDir() + "/tests/drvprep/inf";

// One expected rule line: a USB device matched by vendor and product in lower-case hex, tagged
// uaccess, with its newline.
std::string Rule(const char* vendor, const char* product) {
  return std::string("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"") + vendor +
         "\", ATTR{idProduct}==\"" + product + "\", TAG+=\"uaccess\"\n";
}

// Keeps only lines not beginning with '#', each with its newline, so comparisons cover the rules
// and ignore comment lines.
std::string RulesOf(const std::string& text) {
  std::string rules;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at) + 1;
    if (text[at] != '#') rules += text.substr(at, end - at);
    at = end;
  }
  return rules;
}

TEST(InfText, DecodesUtf16AndStopsSingleByteTextAtItsFirstZero) {
  // UTF-16LE text with its byte-order mark becomes UTF-8, so 0xE9 becomes the two bytes C3 A9.
  EXPECT_EQ(InfTextFromBytes(std::string("\xFF\xFE;\0 \0\xE9\0A\0", 10)), "; \xC3\xA9" "A");
  EXPECT_EQ(InfTextFromBytes(std::string("ab\0cd", 5)), "ab");
  // A UTF-8 byte-order mark is dropped.
  EXPECT_EQ(InfTextFromBytes("\xEF\xBB\xBFplain"), "plain");
  EXPECT_EQ(InfTextFromBytes(std::string("\xFF\xFE;\0\x01", 5)), ";");   // odd last byte dropped
  // A file that cannot be read gives empty text.
  EXPECT_EQ(ReadInfFile("/nonexistent/x.inf"), "");
}

TEST(InfText, HardwareIdsInAnyCaseOnceEachInOrder) {
  const auto ids = UsbHardwareIds(
      "a=USB\\VID_4102&PID_1024&REV_0100\r\nb=usb\\vid_abcd&pid_00ef\r\n"
      "c=USB\\VID_4102&PID_1024\r\nd=USB\\VID_41&PID_1\r\ne=PCI\\VEN_4102&DEV_1024\r\n");
  // Ids match in any letter case, and each one is kept once, in order of first appearance. The
  // later PID 1024 line without a revision, the short VID_41&PID_1 and the PCI line add nothing.
  EXPECT_EQ(ids, (std::vector<UsbId>{{0x4102, 0x1024}, {0xABCD, 0x00EF}}));
}

// The three driver INFs of the players: rules for each of their USB ids.
TEST(UdevRules, EachDriverInfGivesRulesForItsIds) {
  struct Case {
    const char* inf;
    const char* file;
    std::string rules;
  };
  // Each INF gives one rule per distinct USB id and a file name of its own. The INF's name is in
  // the text yet not in the rule lines, so it sits on a '#' line.
  const std::vector<Case> cases = {
      {"ovxusb.inf", "71-corvan-ovxusb.rules", Rule("4102", "1001") + Rule("4102", "1002")},
      {"W60.inf", "71-corvan-w60.rules", Rule("4102", "1024")},
      {"W60USBDMB.inf", "71-corvan-w60usbdmb.rules", Rule("4102", "1024") + Rule("4102", "1113")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UdevRulesFileName(c.inf), c.file);
    const std::string text = UdevRulesText(UsbHardwareIds(ReadInfFile(kInfFixtures + "/" + c.inf)), c.inf);
    EXPECT_EQ(RulesOf(text), c.rules) << c.inf;
    EXPECT_NE(text.find(c.inf), std::string::npos);
  }
  // The file name keeps only the INF's base name, lower-cased, with its extension dropped and the
  // space turned into '_'.
  EXPECT_EQ(UdevRulesFileName("../../etc/Pass wd.INF"), "71-corvan-pass_wd.rules");
}

// Stand-ins for pkexec and udevadm that write their arguments to a log.
class UdevInstallerTest : public testing::Test {
 protected:
  // Each script appends its own name and arguments to the log; pkexec then exits with
  // PKEXEC_STATUS, or 0 when it is unset. The rules folder does not exist yet.
  void SetUp() override {
    for (const char* tool : {"pkexec", "udevadm"}) {
      const std::string path = tmp / tool;
      std::string script = "#!/bin/sh\necho \"" + std::string(tool) + " $*\" >> " + Log() + "\n";
      if (std::string(tool) == "pkexec") script += "exit ${PKEXEC_STATUS:-0}\n";
      WriteFile(path, script);
      fs::permissions(path, fs::perms::all);
    }
    settings.rulesFolder = tmp / "rules.d";
    settings.pkexec = tmp / "pkexec";
    settings.udevadm = tmp / "udevadm";
  }
  // For each pkexec answer, the first logged line must be pkexec running install -D -m 0644 onto
  // the target. Only status 0 goes on, to a udevadm trigger through pkexec; 126 and 127 stop there
  // and print the refusal. Last, with no pkexec at all, the install fails and asks for root.
  void PkexecCases() {
    const std::string target = settings.rulesFolder + "/71-corvan-ovxusb.rules";
    struct Case {
      const char* status;        // what pkexec answers
      bool installed;
      std::string log;           // after the first line, pkexec's install
      const char* message;
    };
    const std::vector<Case> cases = {
        {"0", true, "pkexec " + settings.udevadm + " trigger --subsystem-match=usb\n", ""},
        {"126", false, "", "needs administrator rights, which were not given"},
        {"127", false, "", "needs administrator rights, which were not given"},
    };
    for (const auto& c : cases) {
      fs::remove(Log());
      testutil::ScopedEnv answer("PKEXEC_STATUS", c.status);
      const std::string err = StderrOf([&] {
        EXPECT_EQ(CreateUdevInfInstaller(settings)->Install(kInfFixtures + "/ovxusb.inf"), c.installed) << c.status;
      });
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      const std::string log = Logged();
      // The line keeps its newline so the target check can anchor on the end of the line.
      const std::string first = log.substr(0, log.find('\n') + 1);
      EXPECT_EQ(first.rfind("pkexec install -D -m 0644 /", 0), 0u) << log;
      EXPECT_NE(first.find(" " + target + "\n"), std::string::npos) << log;
      EXPECT_EQ(log.substr(first.size()), c.log) << c.status;
    }

    settings.pkexec = tmp / "no-such-pkexec";
    const std::string err = StderrOf([&] { EXPECT_FALSE(CreateUdevInfInstaller(settings)->Install(kInfFixtures + "/ovxusb.inf")); });
    EXPECT_NE(err.find("is not available: run the installation as root"), std::string::npos) << err;
  }

  // A death test holds gtest's own capture, so stderr goes to a file here.
  template <typename F>
  std::string StderrOf(F f) {
    const std::string file = tmp / "stderr";
    std::fflush(stderr);
    // Descriptor 2 is saved, pointed at the file for the call and then restored; stdio is flushed
    // on both sides so buffered text lands in the right place.
    const int saved = ::dup(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(fd, 2);
    ::close(fd);
    f();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return ReadFile(file);
  }

  std::string Log() const { return tmp / "log"; }
  // No log file means that no script ran.
  std::string Logged() const { return fs::exists(Log()) ? ReadFile(Log()) : ""; }

  TempDir tmp;
  UdevRulesSettings settings;
};

// With nothing in the way, the installer creates the folder, writes the rules with mode 0644 and
// runs udevadm itself, reload before trigger, and the folder holds exactly one file.
TEST_F(UdevInstallerTest, AWritableFolderGetsTheRulesFileAndUdevIsToldDirectly) {
  auto installer = CreateUdevInfInstaller(settings);
  ASSERT_TRUE(installer->Install(kInfFixtures + "/W60USBDMB.inf"));
  const std::string rules = settings.rulesFolder + "/71-corvan-w60usbdmb.rules";
  EXPECT_EQ(RulesOf(ReadFile(rules)), Rule("4102", "1024") + Rule("4102", "1113"));
  struct stat st {};
  ASSERT_EQ(::stat(rules.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(Logged(), "udevadm control --reload-rules\nudevadm trigger --subsystem-match=usb\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(settings.rulesFolder), fs::directory_iterator()), 1);
}

// Without the right to write the rules folder each step asks for administrator
// rights. Root may write any folder, so there the cases run as nobody.
TEST_F(UdevInstallerTest, AFolderOfRootGoesThroughPkexec) {
  fs::create_directories(settings.rulesFolder);
  // The folder stays readable and searchable by its owner but not writable, so every step must go
  // through pkexec.
  fs::permissions(settings.rulesFolder, fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {
    PkexecCases();
    return;
  }
  // The death-test child switches user and group before running the cases, so the temporary folder
  // is opened to all to let it reach the scripts and the log. Exit 2 means the switch failed and 1
  // means an expectation failed.
  fs::permissions(tmp.path(), fs::perms::all);
  EXPECT_EXIT(
      {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
        PkexecCases();
        std::_Exit(HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(UdevInstallerTest, AnInfWithoutUsbIdsChangesNothingAndAnUnreadableOneFails) {
  // An INF with only a PCI id gives no rules, so the install succeeds without creating the folder
  // or running a tool. A missing INF fails, and its stderr message is captured and dropped.
  WriteFile(tmp / "printer.inf", "[Version]\r\nPCI\\VEN_8086&DEV_1234\r\n");
  auto installer = CreateUdevInfInstaller(settings);
  EXPECT_TRUE(installer->Install(tmp / "printer.inf"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(installer->Install(tmp / "missing.inf"));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(settings.rulesFolder));
  EXPECT_EQ(Logged(), "");
}

}  // namespace
