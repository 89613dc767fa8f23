// Arbitrary bytes as a picture file: every decoding road, the size checks
// and the conversion into the buffer.
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

#include "image/cimage.h"

namespace {
QString g_path;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  g_path = QStringLiteral("/dev/shm/quillane-fuzz-%1.bin").arg(getpid());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  Cimage image;
  // Pictures up to 16 megapixels are made; the size check refuses the rest.
  const bool read = image.LoadPictureFromFile(g_path, [](int32_t w, int32_t h) { return int64_t{w} * h <= (1 << 24); });
  if (read != (image.handle() != nullptr)) std::abort();
  if (read) {
    if (image.Width() <= 0 || image.Height() <= 0 || image.Stride() < 3 * image.Width()) std::abort();
    // Every byte of the buffer is readable.
    unsigned sum = 0;
    for (int64_t i = 0; i < int64_t{image.Height()} * image.Stride(); ++i) sum += image.Pointer()[i];
    volatile unsigned sink = sum;
    (void)sink;
  }
  return 0;
}
