/*
 * Paints a value field's text in two parts: a label found from the string table and the value
 * after it, with the value's version number rewritten. SetFieldText stores the raw text, derives
 * the parts and, for every field but the device one, resizes the widget to fit them. paintEvent
 * then draws only from those stored parts, so the parts must be set before the next paint.
 */
#include "shell/InfoField.h"

#include <QPainter>
#include <cstdlib>

#include "shell/AppFont.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"

namespace {
constexpr QColor kFrame(106, 131, 166);
constexpr QColor kFill(185, 200, 225);
}  // namespace

// Tries the three labels in order and cuts just after the first one found, so any text before the
// label also lands in the label part. With no label found, the whole text is the value.
FieldParts SplitFieldText(const std::string& text) {
  for (int id : {IDS_LABEL_DEVICE, IDS_LABEL_CURRENT, IDS_LABEL_NEW}) {
    const std::string label = LoadString(id);
    if (const auto at = text.find(label); !label.empty() && at != std::string::npos) {
      const auto end = at + label.size();
      return {text.substr(0, end), text.substr(end)};
    }
  }
  return {{}, text};
}

// Traces: "02.5" has no "v", so the number runs from 0 and gives " v2.5". In "1.0v" the "v" lies
// after the dot, so the number is empty, atoi gives 0, and the result is " v0.0v". A value without
// a dot is returned unchanged.
std::string RewriteFieldValue(const std::string& value) {
  const auto dot = value.find('.');
  if (dot == std::string::npos) return value;
  const auto v = value.find('v');
  const std::size_t from = v == std::string::npos ? 0 : v + 1;
  const std::string number = from <= dot ? value.substr(from, dot - from) : std::string();
  return " v" + std::to_string(std::atoi(number.c_str())) + value.substr(dot);
}

CInfoField::CInfoField(int id, QWidget* parent) : QLineEdit(parent), id_(id) {
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  setFrame(false);
}

QFont CInfoField::FieldFont(bool bold) const {
  const std::string code = Strings().LanguageCode();
  // Korean and Japanese keep the UI font's height; every other language draws one pixel smaller.
  const int height = AppUiFont().height - (code == "kor" || code == "jpn" ? 0 : 1);
  return MakeAppFont(height, bold);
}

void CInfoField::SetFieldText(const std::string& text) {
  setText(QString::fromStdString(text));
  parts_ = SplitFieldText(text);
  parts_.value = RewriteFieldValue(parts_.value);
  // The device field keeps its laid-out width. Other fields become bold label width plus normal
  // value width plus 20 pixels of margin.
  if (id_ != IDC_FIELD_DEVICE) {
    const int width = QFontMetrics(FieldFont(true)).horizontalAdvance(QString::fromStdString(parts_.label)) +
                      QFontMetrics(FieldFont(false)).horizontalAdvance(QString::fromStdString(parts_.value)) + 20;
    resize(width, height());
  }
  update();
}

void CInfoField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The whole rect takes the frame colour first; the inset fill then leaves a one-pixel border.
  p.fillRect(rect(), kFrame);
  p.fillRect(QRect(1, 1, width() - 2, height() - 2), kFill);
  p.setPen(Qt::black);
  const QFont bold = FieldFont(true), normal = FieldFont(false);
  const int x = AppUiFont().height / 2;
  const QString label = QString::fromStdString(parts_.label);
  p.setFont(bold);
  p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
  // The value starts where the bold label ends, measured with the same bold font, after a left
  // margin of half the UI font height.
  const int valueX = x + QFontMetrics(bold).horizontalAdvance(label);
  p.setFont(normal);
  p.drawText(QRect(valueX, 0, width() - valueX, height()), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(parts_.value));
}
