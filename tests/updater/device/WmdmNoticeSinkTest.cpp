// Arrival and removal notices of MTP players reach the notice window as the wizard's messages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "TestUtil.h"
#include "device/WmdmClient.h"
#include "device/WmdmNoticeSink.h"
#include "platform/SimDeviceBoard.h"
#include "platform/World.h"
#include "shell/OsKind.h"
#include "shell/WizardEvent.h"

namespace {

// Posted messages need an application object; the test program has no main of its own.
void EnsureApp() {
  // Returns at once when an application object already exists, so every test can call it and only
  // the first call builds one; the statics outlive the call because the application object keeps
  // referring to argc and argv.
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "device_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Records each CWizardEvent delivered to it as a (message, wParam, lParam) tuple; every other
// event type goes on to the QObject base.
class CRecorder : public QObject {
 public:
  std::vector<std::tuple<unsigned, std::uintptr_t, std::intptr_t>> heard;
  std::vector<std::tuple<unsigned, std::uintptr_t, std::intptr_t>> Take() {
    // Delivers the events still queued for this object before handing over the list, so posted
    // notices appear without an event loop; std::exchange leaves the list empty for the next call.
    QCoreApplication::sendPostedEvents(this);
    return std::exchange(heard, {});
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != CWizardEvent::EventType()) return QObject::event(e);
    const auto* m = static_cast<CWizardEvent*>(e);
    heard.emplace_back(m->message, m->wParam, m->lParam);
    return true;
  }
};

using Heard = std::vector<std::tuple<unsigned, std::uintptr_t, std::intptr_t>>;

TEST(WmdmNoticeSink, PlugAndUnplugPostArrivalAndRemoval) {
  EnsureApp();
  testutil::TempDir dir;
  auto world = ParseWorld(R"({"mtpPlayers": [{"id": "z30", "canonicalName": "\\\\?\\usb#vid_4102&pid_1113#1"}],
                              "volumes": [{"id": "stick"}]})",
                          dir / "world.json");
  auto board = std::make_shared<CSimDeviceBoard>(*world);
  auto devices = CreateSimMediaDevices(*world, board);
  CRecorder page;
  {
    CWmdmClient client(*devices, WinXP);
    client.SetNoticeTarget(PostsTo(&page));
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.RegisterNotices());
    // The removal of z30 is heard first as 0x465, then its arrival as 0x464; unplugging the volume
    // posts nothing.
    board->SetPlugged("z30", false);
    board->SetPlugged("stick", false);   // not an MTP player
    board->SetPlugged("z30", true);
    EXPECT_EQ(page.Take(), (Heard{{0x465, 0, 0}, {0x464, 0, 0}}));

    // Once notices are unregistered, a further unplug of z30 posts nothing.
    client.UnregisterNotices();
    board->SetPlugged("z30", false);
    EXPECT_EQ(page.Take(), Heard{});

    // Registers again just before the client leaves scope, so the final check covers a client
    // destroyed while still registered.
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.RegisterNotices());
  }
  // The client is gone: its sink no longer hears anything.
  board->SetPlugged("z30", true);
  EXPECT_EQ(page.Take(), Heard{});
}

TEST(WmdmNoticeSink, MessageTypesAndAClosedWindow) {
  EnsureApp();
  CRecorder page;
  CWmdmNoticeSink sink(PostsTo(&page));
  // Types 0 to 3 map in order onto 0x464 to 0x467; types 4 and 0xFFFFFFFF post nothing, yet each
  // call returns S_OK.
  for (std::uint32_t type : {0u, 1u, 2u, 3u, 4u, 0xFFFFFFFFu}) EXPECT_EQ(sink.WMDMMessage(type, "dev"), mdm::S_OK);
  EXPECT_EQ(page.Take(), (Heard{{0x464, 0, 0}, {0x465, 0, 0}, {0x466, 0, 0}, {0x467, 0, 0}}));

  // The recorder is deleted before the sink is used, so the call must still return S_OK with no
  // receiver left.
  auto* closed = new CRecorder;
  CWmdmNoticeSink late(PostsTo(closed));
  delete closed;
  EXPECT_EQ(late.WMDMMessage(0, "dev"), mdm::S_OK);   // nothing to post to, and no harm
}

}  // namespace
