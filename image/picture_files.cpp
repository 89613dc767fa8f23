// Reading and writing picture files.
#include <png.h>
#include <zlib.h>
#include <turbojpeg.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <climits>
#include <cstdio>
#include <vector>

#include "image/bmp_reader.h"
#include "image/cimage.h"

namespace {

bool IsJpeg(const QByteArray& bytes) {
  return bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8 &&
         static_cast<uint8_t>(bytes[2]) == 0xFF;
}

struct Decompressor {
  Decompressor() : handle(tjInitDecompress()) {}
  ~Decompressor() {
    if (handle) tjDestroy(handle);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  tjhandle handle;
};

bool IsPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }

}  // namespace

bool Cimage::LoadPictureFromFile(const QString& FileName, const SizeCheck& check) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  file.close();

  if (IsJpeg(bytes)) {
    const Decompressor tj;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tj.handle && tjDecompressHeader3(tj.handle, data, size, &w, &h, &subsampling, &colorspace) == 0 &&
        colorspace != TJCS_CMYK && colorspace != TJCS_YCCK) {
      if (check && !check(w, h)) return false;
      if (!CreateNewImage(w, h)) return false;
      // A truncated or corrupt stream is a failure, not a partial picture.
      const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
      if (tjDecompress2(tj.handle, data, size, Pointer_, w, Stride_, h, TJPF_BGR, flags) == 0) return true;
      DisposeResource();
      return false;
    }
    // Colour spaces TurboJPEG cannot turn into blue, green, red go on below.
  }

  if (IsPng(bytes)) {
    // libpng reports a truncated or corrupt file as a failure, and expands
    // every pixel format to blue, green, red on the way into the buffer.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<size_t>(bytes.size()))) return false;
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const auto w = static_cast<int32_t>(png.width), h = static_cast<int32_t>(png.height);
    if (png.width > INT32_MAX || png.height > INT32_MAX || (check && !check(w, h)) || !CreateNewImage(w, h)) {
      png_image_free(&png);
      return false;
    }
    if (!alpha) {
      if (png_image_finish_read(&png, nullptr, Pointer_, Stride_, nullptr)) return true;
      png_image_free(&png);
      DisposeResource();
      return false;
    }
    // With alpha, each pixel is blended over black in its own colour space,
    // as for every other format.
    std::vector<uint8_t> rgba;
    try {
      rgba.resize(PNG_IMAGE_SIZE(png));
    } catch (const std::bad_alloc&) {
      png_image_free(&png);
      DisposeResource();
      return false;
    }
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
      png_image_free(&png);
      DisposeResource();
      return false;
    }
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* in = rgba.data() + static_cast<size_t>(y) * 4 * static_cast<size_t>(w);
      uint8_t* out = Pointer_ + int64_t{y} * Stride_;
      for (int32_t x = 0; x < w; ++x, in += 4, out += 3)
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * in[3] + 127) / 255);
    }
    return true;
  }

  // Qt 6.4's BMP reader cannot read top-down rows or some header sizes, and
  // leaves the pixels that run-length coding skips undefined.
  if (IsBmp(bytes)) return ReadBmp(bytes, *this, check);

  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return false;
  if (check && !check(size.width(), size.height())) return false;
  QImage decoded;
  if (!reader.read(&decoded) || decoded.size() != size) return false;

  if (!CreateNewImage(size.width(), size.height())) return false;
  // Drawn over the new buffer's black: transparent parts end up blended
  // over black, in one conversion into the buffer.
  QImage target(Pointer_, Width_, Height_, Stride_, QImage::Format_BGR888);
  {
    QPainter painter(&target);
    painter.drawImage(0, 0, decoded);
  }
  return true;
}

namespace {

struct PngSink {
  QSaveFile* file;
  bool failed;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  // A write the disk takes in part is tried on, until it fails with a reason.
  const char* at = reinterpret_cast<const char*>(data);
  auto left = static_cast<qint64>(length);
  while (left > 0 && !sink->failed) {
    const qint64 written = sink->file->write(at, left);
    if (written <= 0) sink->failed = true;
    at += written > 0 ? written : 0;
    left -= written > 0 ? written : 0;
  }
}

void FlushNothing(png_structp) {}

// libpng reports errors by a long jump back here; nothing in this function
// has a destructor to skip.
bool EncodePng(png_structp png, png_infop info, const uint8_t* pixels, int32_t width, int32_t height,
               int32_t stride, char* message, size_t messageSize) {
  if (setjmp(png_jmpbuf(png))) {
    std::snprintf(message, messageSize, "PNG encoder failed");
    return false;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Measured on a 24-megapixel photo: the Paeth filter with zlib's
  // run-length strategy took 0.86 s for 16.7 MB, where the usual level 6
  // with adaptive filters took 5.4 s for 16.8 MB; the Up filter at level 1
  // took 0.8 s but 19.8 MB, and level 6 with Up 3.7 s for 16.1 MB.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int32_t y = 0; y < height; ++y) png_write_row(png, pixels + int64_t{y} * stride);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool Cimage::SavePictureToFile(const QString& FileName, QString* error) const {
  if (!hdc_ || !handle_) return false;
  QSaveFile file(FileName);
  // Unbuffered, so that a write the disk takes only in part is seen here;
  // libpng hands over its data in chunks of several kilobytes.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (error) *error = file.errorString();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    if (error) *error = QStringLiteral("out of memory");
    return false;
  }
  PngSink sink{&file, false};
  png_set_write_fn(png, &sink, WriteBytes, FlushNothing);
  char message[128] = {};
  const bool encoded = EncodePng(png, info, Pointer_, Width_, Height_, Stride_, message, sizeof message);
  png_destroy_write_struct(&png, &info);
  if (!encoded || sink.failed) {
    if (error) *error = sink.failed ? file.errorString() : QString::fromUtf8(message);
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}
