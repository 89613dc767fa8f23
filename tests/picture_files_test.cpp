// Reading and writing picture files: the format corpus, round trips, and
// files that are broken or hostile.
#include <gtest/gtest.h>
#include <png.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "image/cimage.h"
#include "tests/file_size_limit.h"

namespace {

QString Data(const QString& path) { return QStringLiteral(QUILLANE_TEST_DATA "/") + path; }

struct Rgb {
  int r, g, b;
};
Rgb PixelOf(const Cimage& image, int x, int y) {
  const uint8_t* p = image.Pointer() + y * image.Stride() + 3 * x;
  return {p[2], p[1], p[0]};
}

// A reference picture read by Qt, as RGB.
QImage Reference(const QString& path) {
  QImage reference(Data(path));
  EXPECT_FALSE(reference.isNull()) << path.toStdString();
  return reference.convertToFormat(QImage::Format_RGB888);
}

// The largest and the mean channel difference between an image and a reference.
std::pair<int, double> Difference(const Cimage& image, const QImage& reference) {
  int largest = 0;
  double sum = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb p = PixelOf(image, x, y);
      const QRgb q = reference.pixel(x, y);
      for (int d : {p.r - qRed(q), p.g - qGreen(q), p.b - qBlue(q)}) {
        largest = std::max(largest, std::abs(d));
        sum += std::abs(d);
      }
    }
  return {largest, sum / (3.0 * image.Width() * image.Height())};
}

// A 24-bit top-down BMP, read by its definition: the corpus's references.
struct TopDownBmp {
  explicit TopDownBmp(const QString& path) {
    QFile file(Data(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    bytes = file.readAll();
    auto u32 = [&](int at) {
      uint32_t v;
      std::memcpy(&v, bytes.constData() + at, 4);
      return v;
    };
    offset = u32(10);
    width = static_cast<int32_t>(u32(18));
    height = -static_cast<int32_t>(u32(22));
    EXPECT_GT(height, 0) << "a top-down reference";
  }
  Rgb At(int x, int y) const {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + offset + y * ((3 * width + 3) & ~3) + 3 * x;
    return {p[2], p[1], p[0]};
  }
  QByteArray bytes;
  uint32_t offset;
  int32_t width, height;
};

// The suite's references are 24-bit top-down BMPs. They widen 16-bit
// channels by a plain shift (31 becomes 248), where this reader scales them
// to the full range (31 becomes 255): for those files the reference is this
// picture with the low bits cleared. They show pixels that run-length
// coding skips as white, and place a run after a skip to the next row one
// row lower than the format (and Qt's reader) does: for those files every
// pixel the reference draws in colour is compared, and the skipped pixels
// must be black here.
TEST(PictureFilesTest, BmpSuiteMatchesItsReferences) {
  struct Case {
    const char* name;
    int redBits, greenBits, blueBits;  // 8 where the channel is not widened
    bool runLength;
  };
  const Case cases[] = {{"bit1", 8, 8, 8, false},       {"bit4", 8, 8, 8, false},      {"bit8", 8, 8, 8, false},
                        {"bit24", 8, 8, 8, false},      {"bit32", 8, 8, 8, false},     {"bit32_alpha", 8, 8, 8, false},
                        {"bit16_565", 5, 6, 5, false},  {"bit16_x555", 5, 5, 5, false}, {"bit16_a555", 5, 5, 5, false},
                        {"bit16_x444", 4, 4, 4, false}, {"bit16_a444", 4, 4, 4, false}, {"bit4_RLE", 8, 8, 8, true},
                        {"bit8_RLE", 8, 8, 8, true}};
  for (const Case& c : cases) {
    const QString base = QStringLiteral("formats/bmp/bmp-js_test/") + QString::fromLatin1(c.name);
    Cimage image;
    ASSERT_TRUE(image.LoadPictureFromFile(Data(base + ".bmp"))) << c.name;
    const TopDownBmp reference(base + "_out.bmp");
    ASSERT_EQ(image.Width(), reference.width);
    ASSERT_EQ(image.Height(), reference.height);
    auto top = [](int v, int bits) { return v & (0xFF << (8 - bits) & 0xFF); };
    int wrong = 0, skipped = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        const Rgb a = PixelOf(image, x, y), b = reference.At(x, y);
        if (c.runLength && b.r == 255 && b.g == 255 && b.b == 255) {
          skipped += a.r + a.g + a.b == 0;
          continue;
        }
        wrong += top(a.r, c.redBits) != b.r || top(a.g, c.greenBits) != b.g || top(a.b, c.blueBits) != b.b;
      }
    EXPECT_EQ(wrong, 0) << c.name;
    if (c.runLength) { EXPECT_GT(skipped, 1000) << c.name; }
  }
}

// A small run-length picture by hand: runs, a skip, an end of line, pixels
// as they stand with padding, and an early end.
TEST(PictureFilesTest, RunLengthCodesAndSkippedPixels) {
  QByteArray file("BM", 2);
  auto u16 = [&](uint16_t v) { file.append(static_cast<char>(v & 255)).append(static_cast<char>(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16)); };
  const QByteArray codes = QByteArray::fromHex(
      "0201"        // bottom row: 2 pixels of colour 1
      "00020201"    // skip 2 right, 1 up: (4, 1)
      "0102"        // 1 pixel of colour 2
      "0000"        // end of line: (0, 2)
      "000301020100"  // 3 pixels as they stand, 1 2 1, padded
      "0001");      // end of picture: the rest stays undefined
  u32(14 + 40 + 12 + static_cast<uint32_t>(codes.size())), u32(0), u32(14 + 40 + 12);
  u32(40), u32(6), u32(4), u16(1), u16(8), u32(1), u32(static_cast<uint32_t>(codes.size())), u32(0), u32(0), u32(3), u32(0);
  file.append(QByteArray::fromHex("000000" "00" "0000ff" "00" "00ff00" "00"));  // black, red, green
  file.append(codes);
  QTemporaryDir dir;
  QFile out(dir.filePath(QStringLiteral("rle.bmp")));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(file);
  out.close();
  Cimage image;
  ASSERT_TRUE(image.LoadPictureFromFile(out.fileName()));
  const char* expected[4] = {"......", "RGR...", "....G.", "RR...."};  // top row first
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const Rgb p = PixelOf(image, x, y);
      const char seen = p.r == 255 ? 'R' : p.g == 255 ? 'G' : p.r + p.g + p.b == 0 ? '.' : '?';
      EXPECT_EQ(seen, expected[y][x]) << x << "," << y;
    }
}

TEST(PictureFilesTest, OtherBmpsMatchTheirPngs) {
  struct Pair {
    const char *bmp, *png;
  };
  for (const Pair& p : {Pair{"formats/bmp/golang-golang-x-image-dev_colormap.bmp", "formats/bmp/golang-golang-x-image-dev_colormap.png"},
                        Pair{"formats/bmp/golang-golang-x-image-dev_yellow_rose-small-v5.bmp", nullptr},
                        Pair{"formats/bmp/golang-golang-x-image-dev_yellow_rose-small.bmp", nullptr}}) {
    Cimage image;
    ASSERT_TRUE(image.LoadPictureFromFile(Data(QString::fromLatin1(p.bmp)))) << p.bmp;
    if (p.png) { EXPECT_EQ(Difference(image, Reference(QString::fromLatin1(p.png))).first, 0) << p.bmp; }
  }
  Cimage v5;
  ASSERT_TRUE(v5.LoadPictureFromFile(Data("formats/bmp/golang-golang-x-image-dev_yellow_rose-small-v5.bmp")));
  EXPECT_EQ(v5.Width(), 16);
  EXPECT_EQ(v5.Height(), 12);
}

TEST(PictureFilesTest, JpegVariantsMatchTheirLosslessReferences) {
  QDirIterator files(Data("formats/jpeg"), {QStringLiteral("*.jpeg")});
  int count = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    const QString name = QFileInfo(path).fileName();
    QString reference = QStringLiteral("formats/jpeg/golang-1.19-src_video-001.png");
    if (name.contains(QStringLiteral("gray"))) reference = QStringLiteral("formats/jpeg/golang-1.19-src_video-005.gray.png");
    for (const char* own : {"cmyk", "rgb", "221212"})
      if (name.contains(QStringLiteral(".%1.").arg(QString::fromLatin1(own))))
        reference = QStringLiteral("formats/jpeg/golang-1.19-src_video-001.%1.png").arg(QString::fromLatin1(own));
    Cimage image;
    ASSERT_TRUE(image.LoadPictureFromFile(path)) << name.toStdString();
    ASSERT_EQ(image.Width(), 150);
    ASSERT_EQ(image.Height(), 103);
    const auto [largest, mean] = Difference(image, Reference(reference));
    const bool lowQuality = name.contains(QStringLiteral("q50"));
    // Against the other decoder's reference: quality 50 files carry their
    // own compression error; the RGB-coded and the separate-DC files are
    // decoded a little differently there.
    const bool decodedElsewhereAlike = !name.contains(QStringLiteral(".rgb.")) && !name.contains(QStringLiteral("separate"));
    EXPECT_LE(mean, lowQuality ? 8.0 : decodedElsewhereAlike ? 1.0 : 5.0) << name.toStdString() << " largest " << largest;
    // Against libjpeg-turbo as Qt's reader drives it: the same picture.
    EXPECT_EQ(Difference(image, QImage(path).convertToFormat(QImage::Format_RGB888)).first, 0) << name.toStdString();
    ++count;
  }
  EXPECT_EQ(count, 24);
}

TEST(PictureFilesTest, ExifOrientationIsNotApplied) {
  Cimage image;
  ASSERT_TRUE(image.LoadPictureFromFile(Data("formats/jpeg/golang-github-disintegration-imaging-dev_orientation_6.jpg")));
  EXPECT_EQ(image.Width(), 70);
  EXPECT_EQ(image.Height(), 50);
}

// PngSuite (its valid files): every bit depth, colour type, interlacing
// and chunk loads at the size its header gives.
TEST(PictureFilesTest, PngSuiteLoadsOrIsRefusedByName) {
  QDirIterator files(Data("formats/png/libsixel-examples_pngsuite"), {QStringLiteral("*.png")},
                     QDir::Files, QDirIterator::Subdirectories);
  int loaded = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    const QString name = QFileInfo(path).fileName();
    Cimage image;
    const bool ok = image.LoadPictureFromFile(path);
    ASSERT_TRUE(ok) << name.toStdString();
    const QSize size = QImageReader(path).size();
    EXPECT_EQ(image.Width(), size.width()) << name.toStdString();
    EXPECT_EQ(image.Height(), size.height()) << name.toStdString();
    ++loaded;
  }
  EXPECT_EQ(loaded, 160);
}

TEST(PictureFilesTest, TransparencyIsBlendedOverBlack) {
  QTemporaryDir dir;
  QImage picture(4, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(200, 100, 50, 255));
  picture.setPixel(1, 0, qRgba(200, 100, 50, 0));
  picture.setPixel(2, 0, qRgba(200, 100, 50, 128));
  picture.setPixel(3, 0, qRgba(255, 255, 255, 51));
  for (const char* format : {"PNG"}) {
    const QString path = dir.filePath(QStringLiteral("alpha.") + QString::fromLatin1(format).toLower());
    ASSERT_TRUE(picture.save(path, format));
    Cimage image;
    ASSERT_TRUE(image.LoadPictureFromFile(path)) << format;
    const Rgb opaque = PixelOf(image, 0, 0), clear = PixelOf(image, 1, 0), half = PixelOf(image, 2, 0),
              faint = PixelOf(image, 3, 0);
    EXPECT_EQ(opaque.r, 200);
    EXPECT_EQ(clear.r + clear.g + clear.b, 0) << format;
    EXPECT_NEAR(half.r, 100, 1) << format;
    EXPECT_NEAR(half.g, 50, 1) << format;
    EXPECT_NEAR(faint.r, 51, 1) << format;
  }
}

struct BadCase {
  const char* file;
  bool loads;
};

TEST(PictureFilesTest, BrokenAndHostileFiles) {
  const BadCase cases[] = {
      {"formats/bad/gdk-pixbuf-tests_cve-2015-4491.bmp", false},  // 1 x 1,509,949,441
      {"formats/bad/golang-1.19-src_invalid-crc32.png", false},
      {"formats/bad/golang-1.19-src_invalid-zlib.png", false},
      {"formats/bad/python3-skimage_truncated.jpg", false},
      // The pixel data is whole; only the end marker is missing or cut.
      {"formats/bad/golang-1.19-src_invalid-noend.png", true},
      {"formats/bad/golang-1.19-src_invalid-trunc.png", true},
      // Palette indices past the palette's end show black.
      {"formats/bad/golang-1.19-src_invalid-palette.png", true},
      // A progressive file cut between scans: the scans it holds.
      {"formats/bad/golang-1.19-src_video-001.progressive.truncated.jpeg", true},
      {"people/kphotoalbum_anne_helene.jpg", true},
  };
  for (const BadCase& c : cases) {
    Cimage image;
    EXPECT_EQ(image.LoadPictureFromFile(Data(QString::fromLatin1(c.file))), c.loads) << c.file;
    EXPECT_EQ(image.handle() != nullptr, c.loads) << c.file;
  }
}

TEST(PictureFilesTest, SizeIsCheckedBeforeAnythingIsMade) {
  // 22500 x 33300 pixels in a 1 MB file: refused by the size check.
  Cimage image;
  int32_t seenWidth = 0, seenHeight = 0;
  const auto before = platform::CountResources();
  EXPECT_FALSE(image.LoadPictureFromFile(Data("formats/bad/gdk-pixbuf-tests_large.jpg"), [&](int32_t w, int32_t h) {
    seenWidth = w, seenHeight = h;
    return false;
  }));
  EXPECT_EQ(seenWidth, 22500);
  EXPECT_EQ(seenHeight, 33300);
  EXPECT_EQ(platform::CountResources().bitmapsMade, before.bitmapsMade);
}

TEST(PictureFilesTest, MissingOrUnreadableFilesLeaveTheImageAsItWas) {
  QTemporaryDir dir;
  QFile text(dir.filePath(QStringLiteral("notes.jpg")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("this is text, not a picture\n");
  text.close();
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(3, 2));
  image.Pointer()[0] = 77;
  uint8_t* pointer = image.Pointer();
  for (const QString& path : {dir.filePath(QStringLiteral("absent.bmp")), text.fileName(), dir.path()}) {
    EXPECT_FALSE(image.LoadPictureFromFile(path)) << path.toStdString();
    EXPECT_EQ(image.Pointer(), pointer);
    EXPECT_EQ(image.Pointer()[0], 77);
  }
  Cimage empty;
  EXPECT_FALSE(empty.LoadPictureFromFile(text.fileName()));
  EXPECT_EQ(empty.hdc(), nullptr);
}

TEST(PictureFilesTest, ChineseFileNames) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("照片"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/美白结果.png");
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(5, 2));
  image.Pointer()[0] = 9;
  ASSERT_TRUE(image.SavePictureToFile(path));
  Cimage back;
  ASSERT_TRUE(back.LoadPictureFromFile(path));
  EXPECT_EQ(back.Pointer()[0], 9);
}

// Reads a PNG file's header with libpng, and its rows as RGB.
struct PngFile {
  explicit PngFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, bytes.constData(), static_cast<size_t>(bytes.size())));
    width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    format = image.format;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(3 * static_cast<size_t>(width) * height);
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  }
  int width, height;
  uint32_t format;
  std::vector<uint8_t> rgb;
};

TEST(PictureFilesTest, SavesRgbRowsWithoutPadding) {
  QTemporaryDir dir;
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(5, 2));  // 16-byte rows, 1 byte of padding each
  for (int i = 0; i < 32; ++i) image.Pointer()[i] = static_cast<uint8_t>(10 + i);
  const QString path = dir.filePath(QStringLiteral("five.png"));
  ASSERT_TRUE(image.SavePictureToFile(path));
  const PngFile png(path);
  EXPECT_EQ(png.width, 5);
  EXPECT_EQ(png.height, 2);
  EXPECT_EQ(png.format, static_cast<uint32_t>(PNG_FORMAT_RGB)) << "24-bit colour, no alpha";
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(png.rgb[3 * (5 * y + x) + c], image.Pointer()[16 * y + 3 * x + (2 - c)]) << x << "," << y;
  Cimage back;
  ASSERT_TRUE(back.LoadPictureFromFile(path));
  for (int y = 0; y < 2; ++y) EXPECT_EQ(0, std::memcmp(back.Pointer() + 16 * y, image.Pointer() + 16 * y, 15));
}

TEST(PictureFilesTest, EmptyImageWritesNothing) {
  QTemporaryDir dir;
  const Cimage empty;
  QString reason;
  EXPECT_FALSE(empty.SavePictureToFile(dir.filePath(QStringLiteral("nothing.png")), &reason));
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A write that fails part way (here: a file size limit, as a full disk
// would) leaves the earlier file of that name as it was.
TEST(PictureFilesTest, AFailedSaveKeepsTheEarlierFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("kept.png"));
  QFile earlier(path);
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("earlier");
  earlier.close();
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(300, 300));
  std::mt19937 noise(1);
  for (int64_t i = 0; i < 300 * image.Stride(); ++i) image.Pointer()[i] = static_cast<uint8_t>(noise());

  QString reason;
  bool saved;
  {
    const FileSizeLimit limit(4096);
    saved = image.SavePictureToFile(path, &reason);
  }

  EXPECT_FALSE(saved);
  EXPECT_FALSE(reason.isEmpty());
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.png")}) << "no temporary file left";
}

}  // namespace
