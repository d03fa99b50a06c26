#pragma once
#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QFont;

// Splits a UTF-8 text into the lines the wizard draws: tabs become eight
// spaces, a line feed ends a line, a line breaks before the character that
// makes it wider than `width` - `lineHeight`, lines are trimmed. After a
// letter (ASCII, or of any script written with spaces) the break moves back to
// the last space, or in Chinese and Japanese text to the last place between two
// characters, which may break anywhere except before a closing mark or after an
// opening one. A word longer than the line is split where it overflows, never
// inside a character.
std::vector<std::string> WrapLines(std::string_view text, int width, int lineHeight,
                                   const std::function<int(std::string_view)>& measure);

inline constexpr int kTextRowHeight = 16;

struct WrapOptions {
  bool centreVertically = false;
  bool boldFirstLine = false;
  int alignment = 0;   // Qt::Alignment flags for each line; 0: left
};

// Draws one line vertically centred in `row` on the font's own baseline, also
// where a fallback face is taller than the font, and without clipping to the row.
void DrawTextRow(QPainter& painter, const QRect& row, int alignment, const QString& text);

// Draws the wrapped text into `rect` with the painter's font and pen; returns
// the y below the last line. `lines` receives the number of lines.
int DrawWrappedText(QPainter& painter, const std::string& text, const QRect& rect,
                    const WrapOptions& options = {}, int* lines = nullptr);
