#pragma once
#include <QIcon>
#include <QImage>
#include <QString>

// The pictures of the program's resources, found by type name and number.
enum PictureId : int {
  PIC_WHAT_FIRMWARE = 101,
  PIC_K50_NOTICE = 102,
  PIC_DLGBACK = 103,
  PIC_MAIN = 145,
  PIC_CONNECTING = 147,
  PIC_DEFAULT = 148,
  PIC_END = 155,
  PIC_CANCEL = 156,
  PIC_ICON = 171,
  PIC_BACKGROUND = 176,
  PIC_UNCHECKED = 177,
  PIC_CHECKED = 178,
};

// Type names compare without regard to case, as resource names do. Null when unknown.
QImage LoadPicture(const QString& type, int id);
// A picture file, always decoded as GIF whatever its name; null when it does not decode.
QImage LoadPictureFile(const QString& path);
QIcon AppIcon();
