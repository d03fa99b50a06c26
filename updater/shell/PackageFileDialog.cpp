/*
 * Builds a modal Qt dialog that picks one existing package file; the caller owns it. The ask
 * function runs it and returns the first selected path.
 */
#include "shell/PackageFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "shell/UiPort.h"

std::unique_ptr<QFileDialog> MakePackageFileDialog(QWidget* owner) {
  auto dialog = std::make_unique<QFileDialog>(owner);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setOption(QFileDialog::ReadOnly, false);
  // The description names the pattern ("Update File (*.zip)"); Qt reads it from there.
  const QString filter = QString::fromLatin1(kPackageFileFilter).section('#', 0, 0);
  dialog->setNameFilter(filter);
  dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
  return dialog;
}

QString AskPackageFileDialog(QWidget* owner) {
  const std::unique_ptr<QFileDialog> dialog = MakePackageFileDialog(owner);
  // A rejected dialog and an empty selection both give an empty string.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().front();
}
