#include "shell/WrapText.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/AsciiText.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the UTF-8 sequence that starts at s[i]: a character is never split.
std::size_t CharLength(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  n = std::min(n, s.size() - i);
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return k;
  return n;
}

std::string ExpandTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) c == '\t' ? out.append(8, ' ') : out.append(1, c);
  return out;
}

}  // namespace

std::vector<std::string> WrapLines(std::string_view input, int width, int lineHeight,
                                   const std::function<int(std::string_view)>& measure) {
  const std::string text = ExpandTabs(input);
  const std::string_view s = text;
  std::vector<std::string> lines;
  std::size_t start = 0, i = 0;
  while (i < s.size()) {
    if (s[i] == '\n') {
      lines.push_back(Trim(s.substr(start, i - start)));
      start = ++i;
      continue;
    }
    const std::size_t len = CharLength(s, i);
    if (i > start && measure(s.substr(start, i + len - start)) > width - lineHeight) {
      std::size_t cut = i;
      if (IsAsciiLetter(s[i - 1])) {
        const auto space = s.substr(start, i - start).rfind(' ');
        if (space != std::string_view::npos && space > 0) cut = start + space;
      }
      lines.push_back(Trim(s.substr(start, cut - start)));
      start = i = cut;
      continue;
    }
    i += len;
  }
  if (start < s.size()) lines.push_back(Trim(s.substr(start)));
  return lines;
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
    const QRect row(rect.left(), y, rect.width(), kTextRowHeight);
    painter.drawText(row, options.alignment | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(lines[n]));
    y += kTextRowHeight;
  }
  painter.setFont(font);
  if (lineCount) *lineCount = static_cast<int>(lines.size());
  return y;
}
