/*
 * A progress bar that paints its own fill and a caption that is set apart from its value. SetText
 * stores the caption and repaints; under the autopilot it also logs each new caption ending in "0
 * %". paintEvent fills a green share of the width for the value, then centers the caption in the
 * text colour.
 */
#include "shell/PercentBar.h"

#include <QPainter>
#include <cstdio>

#include "shell/QtUiPort.h"

CPercentBar::CPercentBar(int id, QWidget* parent) : QProgressBar(parent), id_(id) {
  setTextVisible(false);
}

void CPercentBar::SetText(const std::string& text) {
  // The demo's autopilot shows the progress in tens.
  if (text != text_ && AutopilotOn() && text.size() >= 3 && text.compare(text.size() - 3, 3, "0 %") == 0) {
    std::printf("progress: %s\n", text.c_str());
    std::fflush(stdout);
  }
  text_ = text;
  update();
}

void CPercentBar::SetTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

std::string CPercentBar::Text() const { return text_; }

std::string CPercentBar::FormatPercent(int percent) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%2d %%", percent);
  return buffer;
}

void CPercentBar::paintEvent(QPaintEvent*) {
  QPainter p(this);   // Qt widgets paint double-buffered
  p.fillRect(rect(), Qt::white);
  // The arithmetic runs in long long so range times width cannot overflow int. An empty or
  // inverted range draws no fill. Example: range 0–100, value 25, width 400 gives 100 filled
  // pixels.
  const long long span = static_cast<long long>(maximum()) - minimum();
  const int filled = span > 0 ? static_cast<int>(static_cast<long long>(value()) * width() / span) : 0;
  const QColor green(175, 215, 85);
  p.setPen(green);
  p.setBrush(green);
  // A pen-drawn rect covers one extra pixel right and below, so filled - 1 paints exactly filled
  // pixels.
  if (filled > 0) p.drawRect(0, 0, filled - 1, height() - 1);
  QFont font("Arial");
  font.setPixelSize(16);
  font.setBold(true);
  p.setFont(font);
  p.setPen(textColor_);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text_));
}
