// Chinese, Japanese and Korean texts of the wizard: which face draws them, and
// where a line that mixes them with Latin letters sits in its row.
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <string>

#include <gtest/gtest.h>

#include "shell/AppFont.h"
#include "shell/WrapText.h"

namespace {

// Sets the wizard's font of a language for one test and puts the previous one back.
class ScopedUiFont {
 public:
  explicit ScopedUiFont(const char* language) : saved_(AppUiFont()) { AppUiFont() = ChooseUiFont(language); }
  ~ScopedUiFont() { AppUiFont() = saved_; }

 private:
  UiFont saved_;
};

// The face that draws `part` of `text` in `font`, in lower case as fontconfig may spell it.
std::string FaceOf(const QFont& font, const QString& text, const QString& part) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const int at = static_cast<int>(text.indexOf(part));
  for (const QGlyphRun& run : layout.glyphRuns(at, static_cast<int>(part.size())))
    return run.rawFont().familyName().toLower().toStdString();
  return {};
}

TEST(AppFont, CjkCharactersComeFromTheLanguagesOwnFace) {
  struct Case {
    const char* language;
    QString cjk;
    const char* cjkFace;
    const char* latinFace;   // Chinese keeps the Western face's stand-in for Latin letters
  };
  const Case cases[] = {
      {"chs", QStringLiteral("新固件"), "noto sans cjk sc", "liberation sans"},
      {"cht", QStringLiteral("新韌體"), "noto sans cjk tc", "liberation sans"},
      {"jpn", QStringLiteral("ファームウェア"), "noto sans cjk jp", "noto sans cjk jp"},
      {"kor", QStringLiteral("펌웨어"), "noto sans cjk kr", "noto sans cjk kr"},
  };
  // Qt keeps a font's fallbacks by its first face found and its size, and a process
  // speaks one language: here each language draws at a size of its own.
  int height = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const ScopedUiFont language(c.language);
    const QString text = QStringLiteral("Firmware ") + c.cjk;
    ++height;
    for (bool bold : {false, true}) {
      const QFont font = MakeAppFont(height, bold);
      EXPECT_EQ(FaceOf(font, text, c.cjk), c.cjkFace) << "bold " << bold;
      EXPECT_EQ(FaceOf(font, text, QStringLiteral("Firmware")), c.latinFace) << "bold " << bold;
    }
  }
}

QImage DrawRow(const QString& text) {
  QImage image(300, kTextRowHeight + 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(AppTextFont());
  p.setPen(Qt::black);
  DrawTextRow(p, QRect(0, 4, image.width(), kTextRowHeight), Qt::AlignLeft, text);
  return image;
}

// The taller CJK face must neither push a line below the others nor lose the descenders to its row.
TEST(WrappedText, LineWithCjkKeepsTheFontsBaseline) {
  const ScopedUiFont language("chs");
  const QString latin = QStringLiteral("Player");
  const QImage alone = DrawRow(latin), mixed = DrawRow(latin + QStringLiteral(" 播放器"));
  const int width = QFontMetrics(AppTextFont()).horizontalAdvance(latin);
  EXPECT_TRUE(alone.copy(0, 0, width, alone.height()) == mixed.copy(0, 0, width, mixed.height()))
      << "\"Player\" is drawn elsewhere or cut when CJK characters follow it";
}

}  // namespace
