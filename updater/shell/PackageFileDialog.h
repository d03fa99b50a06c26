#pragma once
#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

// The open-file question for a firmware package, as the system asks it: its
// filter matched in any letter case (the system's file names ignore case),
// an existing file only, no read-only box, no limit on the path's length.
std::unique_ptr<QFileDialog> MakePackageFileDialog(QWidget* owner);
// The picked file's full path; empty when the user cancelled.
QString AskPackageFileDialog(QWidget* owner);
