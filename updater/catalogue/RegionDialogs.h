#pragma once
#include <string>

class QWidget;

// The two region questions. Each answers "ENG" for "USA", "FRE" for "Europe"
// and "" when closed otherwise. With CORVAN_AUTOPILOT=1 they print the
// question and answer "ENG" without showing a window.

// Dialog 136, "Corvan J40": MTP players whose firmware does not tell the region.
std::string AskJ40Region(QWidget* owner);
// Dialog 135, "Firmware Version Check": K50 players whose firmware file does not tell.
std::string AskK50Region(QWidget* owner);

inline constexpr const char* kRegionUsa = "ENG";
inline constexpr const char* kRegionEurope = "FRE";
