#include "shell/WrapText.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include "platform/AsciiText.h"

namespace {

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the UTF-8 sequence that starts at s[i]: a character is never split.
std::size_t CharLength(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  n = std::min(n, s.size() - i);
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return k;
  return n;
}

// The code point of the `len` bytes at s[i]; a broken sequence reads as U+FFFD.
char32_t CodePoint(std::string_view s, std::size_t i, std::size_t len) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) return lead;
  const std::size_t expected = lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (expected != len) return 0xFFFD;
  char32_t c = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

// Scripts written without spaces between words: a line may break next to any of
// their characters. Hangul is left out: Korean puts spaces between words.
bool IsCjk(char32_t c) {
  if (c >= 0x3130 && c <= 0x318F) return false;   // Hangul compatibility jamo
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Closing marks, small kana and the prolonged sound mark never start a line...
bool NoLineStart(char32_t c) {
  static constexpr std::u32string_view kMarks =
      U"、。，．・：；？！ー）」』】〕〉》〙〗〛〟ヽヾゝゞ々〻゠〜～"
      U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ！），．：；？］｝｡｣､･ｰ";
  return kMarks.find(c) != std::u32string_view::npos;
}

// ...and opening brackets never end one.
bool NoLineEnd(char32_t c) {
  static constexpr std::u32string_view kMarks = U"（「『【〔〈《〘〖〚〝［｛｢";
  return kMarks.find(c) != std::u32string_view::npos;
}

// A break between two characters that are not spaces, next to a CJK character.
bool IsCjkBreak(char32_t before, char32_t after) {
  return (IsCjk(before) || IsCjk(after)) && !NoLineStart(after) && !NoLineEnd(before);
}

// Whether a break that the width forces before `after` moves back. After an ASCII
// letter it does, and likewise after a letter of any other script written with
// spaces (any character beyond ASCII that is not CJK); after an ASCII digit or
// punctuation it does not.
bool BreakMovesBack(char32_t before, char32_t after) {
  if (NoLineStart(after) || NoLineEnd(before)) return true;
  if (IsCjk(before) || IsCjk(after)) return false;
  return IsAsciiLetter(before) || before >= 0x80;
}

// The last place in s[start, end) where the line may end: a space (the line ends
// before it), or a CJK break; `end` when there is none.
std::size_t LastBreak(std::string_view s, std::size_t start, std::size_t end) {
  std::size_t found = end;
  char32_t before = 0;
  for (std::size_t i = start; i < end;) {
    const std::size_t len = CharLength(s, i);
    const char32_t c = CodePoint(s, i, len);
    if (i > start && (c == ' ' || (before != ' ' && c != ' ' && IsCjkBreak(before, c)))) found = i;
    before = c;
    i += len;
  }
  return found;
}

// The character just before s[end], its bytes counted back to the lead byte.
char32_t CodePointBefore(std::string_view s, std::size_t start, std::size_t end) {
  std::size_t i = end - 1;
  while (i > start && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && end - i < 4) --i;
  const std::size_t len = CharLength(s, i);
  return i + len == end ? CodePoint(s, i, len) : 0xFFFD;
}

// Centred in its row, a line that draws some characters with a taller fallback
// face (the CJK faces) would sit lower than one in the font alone and lose its
// descenders to the row: this moves it back onto the font's own baseline.
qreal BaselineShift(const QFont& font, const QString& line) {
  QTextLayout layout(line, font);
  layout.beginLayout();
  const QTextLine drawn = layout.createLine();
  layout.endLayout();
  const QFontMetricsF own(font);
  return (drawn.height() - own.ascent() - own.descent()) / 2 - (drawn.ascent() - own.ascent());
}

std::string ExpandTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) c == '\t' ? out.append(8, ' ') : out.append(1, c);
  return out;
}

// The first of [begin, end) that `fits` refuses, `fits` holding up to some
// point and not after it. A line is short next to its paragraph: the search
// gallops from the start, so that a measurement spans about a line rather
// than the rest of the paragraph, then halves.
template <class It, class Fits>
It FirstRefused(It begin, It end, Fits fits) {
  for (std::ptrdiff_t step = 16; end - begin > step; step *= 2) {
    if (!fits(*(begin + step - 1))) return std::partition_point(begin, begin + step - 1, fits);
    begin += step;
  }
  return std::partition_point(begin, end, fits);
}

}  // namespace

// The end of each character of s[from, to).
std::vector<std::size_t> CharacterEnds(std::string_view s, std::size_t from, std::size_t to) {
  std::vector<std::size_t> ends;
  for (std::size_t i = from; i < to; i += CharLength(s, i)) ends.push_back(std::min(to, i + CharLength(s, i)));
  return ends;
}

std::vector<std::string> WrapLines(std::string_view input, int width, int lineHeight,
                                   const std::function<int(std::string_view)>& measure) {
  const std::string text = ExpandTabs(input);
  const std::string_view s = text;
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= s.size();) {
    const std::size_t to = std::min(s.find('\n', from), s.size());
    const std::vector<std::size_t> ends = CharacterEnds(s, from, to);
    std::size_t start = from;
    auto first = ends.begin();   // the end of the line's first character
    while (first != ends.end()) {
      // A line widens with each character: the first one that overflows is found
      // with a handful of measurements instead of one per character.
      const auto over = FirstRefused(first + 1, ends.end(), [&](std::size_t end) {
        return measure(s.substr(start, end - start)) <= width - lineHeight;
      });
      if (over == ends.end()) break;
      const std::size_t i = *(over - 1);   // where the overflowing character starts
      std::size_t cut = i;
      if (BreakMovesBack(CodePointBefore(s, start, i), CodePoint(s, i, *over - i))) cut = LastBreak(s, start, i);
      lines.push_back(Trim(s.substr(start, cut - start)));
      start = cut;
      first = std::upper_bound(ends.begin(), ends.end(), cut);
    }
    if (to < s.size() || start < to) lines.push_back(Trim(s.substr(start, to - start)));
    from = to + 1;
  }
  return lines;
}

void DrawTextRow(QPainter& painter, const QRect& row, int alignment, const QString& text) {
  const QRectF onBaseline = QRectF(row).translated(0, BaselineShift(painter.font(), text));
  painter.drawText(onBaseline, alignment | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

int DrawWrappedText(QPainter& painter, const std::string& text, const QRect& rect,
                    const WrapOptions& options, int* lineCount) {
  const QFont font = painter.font();
  QFont bold = font;
  bold.setBold(true);
  const QFontMetrics metrics(font);
  const auto measure = [&](std::string_view s) {
    return metrics.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
  };
  const auto lines = WrapLines(text, rect.width(), metrics.height(), measure);
  int y = rect.top();
  if (options.centreVertically)
    y += (rect.height() - static_cast<int>(lines.size()) * kTextRowHeight) / 2;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    painter.setFont(n == 0 && options.boldFirstLine ? bold : font);
    DrawTextRow(painter, QRect(rect.left(), y, rect.width(), kTextRowHeight), options.alignment,
                QString::fromStdString(lines[n]));
    y += kTextRowHeight;
  }
  painter.setFont(font);
  if (lineCount) *lineCount = static_cast<int>(lines.size());
  return y;
}
