#pragma once
// A window saved as a PNG picture and reported on stdout. Header-only: the
// start benchmark's minimal Qt program saves its window the same way.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdio>

// zlib's fastest level: the picture is for looking at, not for keeping small.
inline constexpr int kSnapshotPngQuality = 80;

inline bool SaveSnapshot(QWidget& window, const char* path) {
  const bool saved = window.grab().save(QString::fromUtf8(path), "PNG", kSnapshotPngQuality);
  std::printf("%s: %s\n", saved ? "snapshot" : "snapshot failed", path);
  std::fflush(stdout);
  return saved;
}
