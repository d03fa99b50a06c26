#include "shell/AppFont.h"

UiFont& AppUiFont() {
  static UiFont font = ChooseUiFont("");
  return font;
}

QFont MakeAppFont(int height, bool bold) {
  QFont font(QString::fromStdString(AppUiFont().face));
  font.setPixelSize(height);
  font.setBold(bold);
  return font;
}
