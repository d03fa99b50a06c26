#pragma once
#include <string>

struct PlatformContext;

// Makes a clean start for the USB driver of the maker's players: what the
// system remembers of the player goes, older copies of the maker's driver INF
// go, and the current driver INF files are installed, in order, each awaited.
// Every step passes over what it cannot do.
void PrepareDriver(PlatformContext& platform);
// The same on the services of this machine (or of CORVAN_WORLD).
void PrepareDriver();

// The device key under HKEY_LOCAL_MACHINE on the NT family; on 95/98/Me.
inline constexpr const char* kDeviceKeyNt = "System\\CurrentControlSet\\Enum\\USB\\VID_4102&PID_1024";
inline constexpr const char* kDeviceKey9x = "Enum\\USB\\VID_4102&PID_1024";
