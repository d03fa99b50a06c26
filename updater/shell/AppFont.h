#pragma once
#include <QFont>

#include "shell/AppServices.h"

// The wizard's text font of this process (chosen at start from the language code).
UiFont& AppUiFont();
// Makes `font` the wizard's text font; the language's CJK face also backs the
// application's own font, which buttons and message boxes draw with.
void UseAppUiFont(const UiFont& font);
// A font of the application's face and character set at `height` pixels.
QFont MakeAppFont(int height, bool bold = false);
inline QFont AppTextFont(bool bold = false) { return MakeAppFont(AppUiFont().height, bold); }
