#pragma once
// What the user is told when recognition finds no player but a Corvan player
// is on the bus that the user may not open: the device and the rules file
// that grants access (string 297).
#include <string>
#include <vector>

#include "platform/DeviceAccess.h"

struct PlatformContext;

// "Z30 (USB 4102:1220, /dev/bus/usb/001/005)": the name, then what is known of ids and nodes.
std::string DescribeRefusedPlayer(const RefusedPlayer& player);
// The message for these players, "" for none.
std::string NoAccessMessage(const std::vector<RefusedPlayer>& refused);
// The message for the players refused on the platform now.
std::string NoAccessMessage(const PlatformContext& platform);
