// Qt's own texts follow the language of the program's table: the buttons of a
// message box read as the rest of the window does.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "LauncherTexts.h"
#include "TestUtil.h"
#include "platform/QtTranslation.h"

extern const EmbeddedFile kLauncherStrings[];

namespace {

QString YesButtonText() {
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  return box.button(QMessageBox::Yes)->text();
}

TEST(QtTranslation, TheLocalesTableNamesTheStandardButtons) {
  const struct {
    const char* locale;
    QString yes;
  } cases[] = {{"de_DE.UTF-8", "&Ja"}, {"pt_PT.UTF-8", "&Sim"}, {"nl_NL.UTF-8", "&Ja"}, {"C.UTF-8", "&Yes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    testutil::ScopedEnv locale("LC_ALL", c.locale);
    QApplication* app = qApp;
    InstallQtTranslation(*app, CStringTable::ForEnvironment(kLauncherStrings));
    EXPECT_EQ(YesButtonText(), c.yes);
    for (QTranslator* t : app->findChildren<QTranslator*>()) delete t;   // uninstalls it
  }
}

// Every language of the tables has Qt's translation on the system; English needs none.
TEST(QtTranslation, EveryLanguageHasOne) {
  for (const char* file : {"ger", "fre", "spn", "por", "rus", "jpn", "kor", "chs", "cht", "ita", "dut"}) {
    SCOPED_TRACE(file);
    const std::string name = QtTranslationOfFile(file);
    ASSERT_FALSE(name.empty());
    QTranslator translator;
    EXPECT_TRUE(translator.load(QString::fromStdString("qtbase_" + name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  }
  EXPECT_EQ(QtTranslationOfFile("eng"), "");
}

}  // namespace
