#pragma once
#include <vector>

// The dialog templates of the pages: which controls each page has and how they start.
struct ButtonSpec {
  int id;
  bool enabled = true;
  bool visible = true;
};

struct PageTemplate {
  int dialogId = 0;
  std::vector<ButtonSpec> buttons;
  std::vector<int> fields;    // value fields (1011, 1009, 1010), hidden until given a text
  int progressBar = 0;        // 1012, 1014, 1019 or 0
  bool includeFontsBox = false;
};

const PageTemplate& TemplateFor(int dialogId);

// The text of the check box 1023 of page 109, as the template holds it.
inline constexpr const char* kIncludeFontsText = "Include fonts.";

// Button geometry of the templates, in pixels.
inline constexpr int kButtonHeight = 24;
inline constexpr int kButtonWidth = 88;
inline constexpr int kWideButtonWidth = 132;   // "MTP <-> MSC(UMS)"
inline constexpr int kBandHeight = 300;
inline constexpr int kPageWidth = 600;
inline constexpr int kPanelWidth = 180;
inline constexpr int kTextLeft = 190;
inline constexpr int kFieldHeight = 20;
