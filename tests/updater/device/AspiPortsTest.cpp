// The pieces under the ASPI query: handle values for the 32-bit address
// fields, the event, and the Linux ports (neither exists there).
#include <gtest/gtest.h>

#include <thread>

#include "platform/Aspi.h"

namespace {

// Values are nonzero and distinct, and each resolves only as its own kind. A buffer resolves only
// for sizes up to the size registered, here 16.
TEST(HandleTable, AValueStandsForItsTargetOnlyWhileRegistered) {
  CHandleTable table;
  std::uint8_t buffer[16] = {};
  CAspiEvent event;
  std::uint32_t bufferValue = 0, eventValue = 0;
  {
    auto b = table.AddBuffer(buffer, sizeof buffer);
    auto e = table.AddEvent(event);
    bufferValue = b.Value();
    eventValue = e.Value();
    EXPECT_NE(bufferValue, 0u);
    EXPECT_NE(bufferValue, eventValue);
    auto view = table.Lock();
    EXPECT_EQ(view.Buffer(bufferValue, 16), buffer);
    EXPECT_EQ(view.Buffer(bufferValue, 17), nullptr) << "never more than was registered";
    EXPECT_EQ(view.Buffer(eventValue, 1), nullptr) << "an event is no buffer";
    EXPECT_EQ(view.Event(eventValue), &event);
    EXPECT_EQ(view.Event(bufferValue), nullptr);
    EXPECT_EQ(view.Buffer(0, 0), nullptr);
  }
  auto view = table.Lock();
  EXPECT_EQ(view.Buffer(bufferValue, 1), nullptr);
  EXPECT_EQ(view.Event(eventValue), nullptr);
}

// The event is manual-reset: a set from another thread wakes the waiter, and later waits succeed
// at once until Reset is called.
TEST(AspiEvent, ManualResetSignalledAcrossThreads) {
  CAspiEvent event;
  EXPECT_FALSE(event.Wait(std::chrono::milliseconds(1)));
  std::thread signaller([&] { event.Set(); });
  EXPECT_TRUE(event.Wait(std::chrono::seconds(30)));
  signaller.join();
  EXPECT_TRUE(event.Wait(std::chrono::milliseconds(0))) << "stays signalled until reset";
  event.Reset();
  EXPECT_FALSE(event.IsSet());
}

// On Linux, Load fails and the DOS driver cannot be opened, so a query ends before any request is
// sent.
TEST(LinuxAspi, NeitherTheModuleNorTheDosDriverExists) {
  EXPECT_FALSE(CreateLinuxAspi()->Load());
  EXPECT_EQ(CreateLinuxDosIoctl()->Open(), nullptr);
}

}  // namespace
