#include "shell/AppFont.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>

#include "platform/AsciiText.h"

UiFont& AppUiFont() {
  static UiFont font = ChooseUiFont("");
  return font;
}

namespace {
constexpr const char* kRasterFace = "Ms Sans Serif";
constexpr int kRasterFaceStretch = 85;   // percent

// The system's faces are asked for by name; these stand in where they are missing.
void InsertSubstitutions() {
  static const bool done = [] {
    const QStringList standIns = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                  QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QString::fromLatin1(kRasterFace), standIns);
    QFont::insertSubstitutions(QStringLiteral("Arial"), standIns);
    return true;
  }();
  (void)done;
}

// The faces a font asks for, in order: the face, its stand-ins, then the CJK face.
QStringList AppFontFamilies(const std::string& face, const std::string& cjkFace) {
  InsertSubstitutions();
  QStringList families{QString::fromStdString(face)};
  if (cjkFace.empty()) return families;
  // Qt would try the stand-ins only after the whole list, and the CJK face, which
  // covers Latin too, would then draw every letter: they go before it.
  families += QFont::substitutes(families.front());
  families += QString::fromStdString(cjkFace);
  return families;
}

}  // namespace

void UseAppUiFont(const UiFont& font) {
  AppUiFont() = font;
  if (font.cjkFace.empty() || !qApp) return;
  QFont standard = QApplication::font();
  standard.setFamilies({standard.family(), QString::fromStdString(font.cjkFace)});
  QApplication::setFont(standard);
}

QFont MakeAppFont(int height, bool bold) {
  QFont font(AppFontFamilies(AppUiFont().face, AppUiFont().cjkFace));
  font.setBold(bold);
  // The height is the character cell, leading included, as the system counts it.
  font.setPixelSize(height);
  const int cell = QFontMetrics(font).height();
  if (cell > height) font.setPixelSize(std::max(1, height * height / cell));
  // The system's "Ms Sans Serif" is a narrow raster face and the pages are laid
  // out on its widths: its stand-ins are condensed to match, or lines break early.
  if (SameText(AppUiFont().face, kRasterFace)) font.setStretch(kRasterFaceStretch);
  return font;
}
