// The floor for any Qt Widgets program here: one window, saved as a picture
// the way the updater saves its first page and reported the same way, then the end.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "shell/Snapshot.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  if (argc < 2) return 2;
  QLabel window("Welcome");
  window.resize(502, 392);
  window.show();
  QTimer::singleShot(0, [&] { qt.exit(SaveSnapshot(window, argv[1]) ? 0 : 1); });
  return qt.exec();
}
