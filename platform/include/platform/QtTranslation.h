#pragma once
// Qt's own texts (the standard buttons of message boxes) in the language of a
// program's string table. Header-only: the platform library links no Qt.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <string>

#include "platform/StringTable.h"

// Nothing is installed for English, or where the system has no such translation.
inline void InstallQtTranslation(QCoreApplication& app, const CStringTable& table) {
  const std::string name = QtTranslationOfFile(table.File());
  if (name.empty()) return;
  auto* translator = new QTranslator(&app);
  if (translator->load(QString::fromStdString("qtbase_" + name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}
