// The simulated players' presence board: devices from the world, plug and unplug notices.
#include <gtest/gtest.h>

#include "platform/SimDeviceBoard.h"
#include "platform/World.h"

// Checks that the simulated board takes each device's plugged state and faults from the world and
// treats unknown ids as unplugged. It also checks that subscribers are called only when a plugged
// state actually changes, and only until they unsubscribe.
TEST(SimDeviceBoard, DevicesOfTheWorldAndTheirNotices) {
  auto world = ParseWorld(R"({"volumes": [{"id": "stick", "plugged": false}],
                             "bulkPlayers": [{"id": "b1", "faults": ["bad-echo"]}]})",
                          "/tmp/board.json");
  CSimDeviceBoard board(*world);
  EXPECT_FALSE(board.IsPlugged("stick"));
  EXPECT_TRUE(board.IsPlugged("b1"));
  EXPECT_TRUE(board.HasFault("b1", "bad-echo"));
  EXPECT_FALSE(board.IsPlugged("unknown"));

  std::vector<std::pair<std::string, bool>> heard;
  const int token = board.Subscribe([&](const std::string& id, bool plugged) { heard.emplace_back(id, plugged); });
  board.SetPlugged("stick", true);
  board.SetPlugged("stick", true);   // no change, no notice
  board.SetPlugged("b1", false);
  // After unsubscribing, the later change to b1 is not heard.
  board.Unsubscribe(token);
  board.SetPlugged("b1", true);
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"stick", true}, {"b1", false}}));
  // Faults can be cleared at run time as well.
  board.SetFault("b1", "bad-echo", false);
  EXPECT_FALSE(board.HasFault("b1", "bad-echo"));
}
