#pragma once
// Answers every message box that the code under test shows with its first
// button, and keeps the texts it asked: the wizard's boxes are modal.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

namespace testutil {

class CBoxAnswerer {
 public:
  CBoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      texts.push_back(box->text().toStdString());
      box->buttons().value(0)->click();
    });
    timer_.start(10);
  }
  CBoxAnswerer(const CBoxAnswerer&) = delete;
  CBoxAnswerer& operator=(const CBoxAnswerer&) = delete;

  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

}  // namespace testutil
