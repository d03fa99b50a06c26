#pragma once
#include <QRect>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QFont;

// Splits a text into the lines the wizard draws: tabs become eight spaces, a
// line feed ends a line, a line breaks before the character that makes it
// wider than `width` - `lineHeight` (back to the last space after an ASCII
// letter), a multi-byte character is never split, lines are trimmed.
std::vector<std::string> WrapLines(std::string_view text, int width, int lineHeight,
                                   const std::function<int(std::string_view)>& measure);

inline constexpr int kTextRowHeight = 16;

struct WrapOptions {
  bool centreVertically = false;
  bool boldFirstLine = false;
  int alignment = 0;   // Qt::Alignment flags for each line; 0: left
};

// Draws the wrapped text into `rect` with the painter's font and pen; returns
// the y below the last line. `lines` receives the number of lines.
int DrawWrappedText(QPainter& painter, const std::string& text, const QRect& rect,
                    const WrapOptions& options = {}, int* lines = nullptr);
