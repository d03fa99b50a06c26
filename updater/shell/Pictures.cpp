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
    {"WHATFIRMWARE", PIC_WHAT_FIRMWARE, "whatfirmware.png"},
    {"K50NOTICE", PIC_K50_NOTICE, "k50notice.png"},
    {"DLGBACK", PIC_DLGBACK, "dlgback.png"},
    {"MAIN", PIC_MAIN, "main.png"},
    {"CONNECTING", PIC_CONNECTING, "connecting.png"},
    {"DEFAULT", PIC_DEFAULT, "default.png"},
    {"END", PIC_END, "end.png"},
    {"CANCEL", PIC_CANCEL, "cancel.png"},
    {"BACKGROUND", PIC_BACKGROUND, "background.png"},
    {"BITMAP", PIC_UNCHECKED, "check_off.png"},
    {"BITMAP", PIC_CHECKED, "check_on.png"},
    {"ICON", PIC_ICON, "icon.png"},
};

// The wizard's own pictures are PNGs, which Qt reads without a plugin; the
// server's player pictures are GIFs.
QImage Decode(QIODevice* device, const char* format) {
  QImageReader reader(device, format);
  // Only that format is asked: probing would load every format's plugin.
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QImage DecodeEmbedded(const char* file) {
  auto bytes = FindEmbedded(kUpdaterPictures, file);
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return Decode(&buffer, "png");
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
  return Decode(&file, "gif");
}

QIcon AppIcon() {
  // Every page is a window with this icon: decoded once.
  static const QImage sizes[] = {DecodeEmbedded("icon.png"), DecodeEmbedded("icon48.png")};
  QIcon icon;
  for (const QImage& image : sizes) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}
