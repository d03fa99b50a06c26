// The open-file question for a package lists zip files whatever the letter
// case of their names, as the system's file names are matched.
#include <QAbstractItemView>
#include <QFileDialog>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "shell/PackageFileDialog.h"

namespace {

TEST(PackageFileDialogTest, ListsZipFilesInAnyLetterCase) {
  testutil::TempDir temp;
  // Three names differ only in the letter case of the extension. d.txt and the file named just zip
  // must not be listed.
  for (const char* name : {"a.zip", "B.ZIP", "c.Zip", "d.txt", "zip"}) testutil::WriteFile(temp / name, "x");
  const auto dialog = MakePackageFileDialog(nullptr);
  // The Qt dialog is used instead of the native one, so that its list view, named listView, can be
  // read.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setDirectory(QString::fromStdString(temp / ""));
  dialog->show();
  const auto* view = dialog->findChild<QAbstractItemView*>("listView");
  ASSERT_NE(view, nullptr);
  QStringList names;
  // The file model reads the directory in the background. The rows are therefore polled until at
  // least three appear or five seconds pass.
  const bool listed = QTest::qWaitFor([&] {
    names.clear();
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
      names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    return names.size() >= 3;
  }, 5000);
  EXPECT_TRUE(listed);
  // The names are sorted case-insensitively, because the view's own order is not what is checked.
  names.sort(Qt::CaseInsensitive);
  EXPECT_EQ(names, (QStringList{"a.zip", "B.ZIP", "c.Zip"}));
  EXPECT_EQ(dialog->nameFilters(), QStringList{"Update File (*.zip)"});
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
}

}  // namespace
