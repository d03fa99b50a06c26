#pragma once
#include <vector>

// The picture panel's slides: one frame per offset, 20 ms apart.
inline constexpr int kSlideFrameMs = 20;
inline constexpr int kSlideWidth = 180;

// 0, 1, 2, 3, 4, 5, 7, ... 146, 176: each next offset is the previous plus a
// fifth of it plus one, while it is at most the panel's width.
inline std::vector<int> SlideOffsets() {
  std::vector<int> offsets;
  for (int x = 0; x <= kSlideWidth; x += x / 5 + 1) offsets.push_back(x);
  return offsets;
}
