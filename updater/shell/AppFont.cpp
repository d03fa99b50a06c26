#include "shell/AppFont.h"

#include <QFontMetrics>
#include <QStringList>

UiFont& AppUiFont() {
  static UiFont font = ChooseUiFont("");
  return font;
}

namespace {
// The system's faces are asked for by name; these stand in where they are missing.
void InsertSubstitutions() {
  static const bool done = [] {
    const QStringList standIns = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                  QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("Ms Sans Serif"), standIns);
    QFont::insertSubstitutions(QStringLiteral("Arial"), standIns);
    return true;
  }();
  (void)done;
}
}  // namespace

QFont MakeAppFont(int height, bool bold) {
  InsertSubstitutions();
  QFont font(QString::fromStdString(AppUiFont().face));
  font.setBold(bold);
  // The height is the character cell, leading included, as the system counts it.
  font.setPixelSize(height);
  const int cell = QFontMetrics(font).height();
  if (cell > height) font.setPixelSize(std::max(1, height * height / cell));
  return font;
}
