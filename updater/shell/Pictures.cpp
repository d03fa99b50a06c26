#include "shell/Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <mutex>

#include "platform/EmbeddedFiles.h"

extern const EmbeddedFile kUpdaterPictures[];

namespace {
struct PictureEntry {
  const char* type;
  int id;
  const char* file;
};

constexpr PictureEntry kPictures[] = {
    {"WHATFIRMWARE", PIC_WHAT_FIRMWARE, "whatfirmware.gif"},
    {"K50NOTICE", PIC_K50_NOTICE, "k50notice.gif"},
    {"DLGBACK", PIC_DLGBACK, "dlgback.gif"},
    {"MAIN", PIC_MAIN, "main.gif"},
    {"CONNECTING", PIC_CONNECTING, "connecting.gif"},
    {"DEFAULT", PIC_DEFAULT, "default.gif"},
    {"END", PIC_END, "end.gif"},
    {"CANCEL", PIC_CANCEL, "cancel.gif"},
    {"BACKGROUND", PIC_BACKGROUND, "background.gif"},
    {"BITMAP", PIC_UNCHECKED, "check_off.gif"},
    {"BITMAP", PIC_CHECKED, "check_on.gif"},
    {"ICON", PIC_ICON, "icon.gif"},
};

QImage DecodeGif(QIODevice* device) {
  QImageReader reader(device, "gif");
  // Only the GIF plugin is asked: probing would load every format's plugin.
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QImage DecodeEmbedded(const char* file) {
  auto bytes = FindEmbedded(kUpdaterPictures, file);
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return DecodeGif(&buffer);
}
}  // namespace

QImage LoadPicture(const QString& type, int id) {
  for (const auto& p : kPictures)
    if (p.id == id && type.compare(QLatin1String(p.type), Qt::CaseInsensitive) == 0) {
      // Decoded once: pictures are drawn on every paint and by slide threads.
      static std::mutex lock;
      static QHash<int, QImage> cache;
      std::lock_guard guard(lock);
      auto it = cache.find(id);
      if (it == cache.end()) it = cache.insert(id, DecodeEmbedded(p.file));
      return *it;
    }
  return {};
}

QImage LoadPictureFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return DecodeGif(&file);
}

QIcon AppIcon() {
  // Every page is a window with this icon: decoded once.
  static const QImage sizes[] = {DecodeEmbedded("icon.gif"), DecodeEmbedded("icon48.gif")};
  QIcon icon;
  for (const QImage& image : sizes) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}
