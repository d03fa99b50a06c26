// Restart through logind: a private dbus-daemon (CORVAN_LOGIND_BUS) with
// mock-logind.py on it, which logs each Reboot and may refuse it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/SystemPower.h"
#include "support/PrivateBus.h"

using testutil::ChildProcess;
using testutil::PrivateBus;
using testutil::ReadFile;
using testutil::ScopedEnv;
using testutil::TempDir;

namespace {

// Debian's python, which has the dbus module (a python3 earlier on PATH may not).
const char* const kPython = "/usr/bin/python3";

// Where LogindPower looks for its bus.
const char* const kBusVariable = "CORVAN_LOGIND_BUS";

// One Reboot(true) reaches logind whatever it answers; only its success is a true.
TEST(LogindPower, RebootIsAskedInteractivelyAndItsAnswerReturned) {
  const struct {
    const char* refuse;   // the D-Bus error the mock answers with
    bool expected;
  } cases[] = {
      {"", true},
      {"org.freedesktop.PolicyKit1.Error.NotAuthorized", false},
      {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", false},
      {"org.freedesktop.login1.OperationInProgress", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refuse);
    TempDir temp;
    PrivateBus bus(temp.path(), kBusVariable);
    ASSERT_TRUE(bus.Start());
    ChildProcess mock({kPython, testutil::SourceDir() + "/tests/platform/logind/mock-logind.py", "--address",
                       bus.Address(), "--log", temp / "calls.log", "--refuse", c.refuse});
    ASSERT_EQ(mock.FirstLine(), "ready");
    EXPECT_EQ(CreateLogindPower()->RequestRestart(), c.expected);
    EXPECT_EQ(ReadFile(temp / "calls.log"), "Reboot true\n");
  }
}

TEST(LogindPower, NoLogindOrNoBusIsARefusal) {
  TempDir temp;
  {
    PrivateBus bus(temp.path(), kBusVariable);
    ASSERT_TRUE(bus.Start());
    EXPECT_FALSE(CreateLogindPower()->RequestRestart());
  }
  ScopedEnv nowhere(kBusVariable, "unix:path=" + (temp / "no-bus"));
  EXPECT_FALSE(CreateLogindPower()->RequestRestart());
}

}  // namespace
