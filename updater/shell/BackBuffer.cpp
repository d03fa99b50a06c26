/*
 * Allocates the host's RGB32 drawing surface as an anonymous private mapping with every page
 * faulted in up front. If mapping fails, it falls back to an ordinary QImage.
 */
#include "shell/BackBuffer.h"

#include <sys/mman.h>

namespace {
struct Mapping {
  void* address;
  std::size_t size;
};

// Cleanup callback handed to QImage: frees the mapping once the image no longer needs its buffer,
// then deletes its own record.
void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->address, mapping->size);
  delete mapping;
}
}  // namespace

QImage MakeBackBuffer(int width, int height) {
  // Four bytes per RGB32 pixel, so a 600-pixel row takes 2400 bytes.
  const qsizetype stride = qsizetype(width) * 4;
  const std::size_t size = std::size_t(stride) * std::size_t(height);
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (address == MAP_FAILED) return QImage(width, height, QImage::Format_RGB32);
  return QImage(static_cast<uchar*>(address), width, height, stride, QImage::Format_RGB32, &Unmap,
                new Mapping{address, size});
}
