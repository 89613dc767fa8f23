// Writes a before/after strip of a photo: the photo, then each whitening
// method at levels 2, 5 and 8 with skin detection, side by side with their
// labels, through the tool's own image code and whitening library.
//   quillane-strip PHOTO OUT.png [HEIGHT]
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <memory>

#include "image/cimage.h"
#include "platform/drawing.h"
#include "whitening/whitening.h"

namespace {

// Wraps the Cimage's bytes as a BGR888 QImage with its stride, then copy() makes the returned
// image own its pixels, so it stays valid after the Cimage changes or is destroyed.
QImage View(const Cimage& image) {
  return QImage(image.Pointer(), image.Width(), image.Height(), image.Stride(), QImage::Format_BGR888).copy();
}

}  // namespace

int main(int argc, char** argv) {
  // Uses the offscreen platform unless one is already set, so the strip can be written without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: quillane-strip PHOTO OUT.png [HEIGHT]\n");
    return 2;
  }
  Cimage photo;
  if (!photo.LoadPictureFromFile(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // The default is 240 pixels. The width keeps the photo's aspect ratio, with integer division: a
  // 4000 x 3000 photo at height 240 gives 4000 * 240 / 3000 = 320.
  const int height = argc > 3 ? std::atoi(argv[3]) : 240;
  const int width = photo.Width() * height / photo.Height();
  whitening::Library& library = whitening::Velarix();
  // One mask byte per pixel. It is filled once by skin detection and then shared as input by all
  // nine whitening runs.
  platform::ZeroedMemory mask(static_cast<size_t>(photo.Width()) * photo.Height());
  library.GetSkinRawArea(photo.Pointer(), photo.Width(), photo.Height(), photo.Stride(), mask.data());

  struct Method {
    const char* name;
    int (*strength)(int);
  };
  // Each method turns a level into its own strength scale: level 5 gives 75, 6 and 125.
  const Method methods[] = {{"Color Balance", [](int l) { return l * 15; }},
                            {"Log曲线", [](int l) { return l + 1; }},
                            {"图层组合", [](int l) { return l * 25; }}};
  const int levels[] = {2, 5, 8};
  const int label = 28;
  // Four columns (the original, then levels 2, 5 and 8) by three rows (one per method). Each row
  // is a 28-pixel label band above the picture.
  QImage strip(width * 4, (height + label) * 3, QImage::Format_RGB888);
  strip.fill(Qt::white);
  QPainter painter(&strip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QFont font = painter.font();
  font.setPixelSize(16);
  painter.setFont(font);
  const QImage original = View(photo).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  for (int m = 0; m < 3; ++m) {
    const int top = m * (height + label);
    painter.drawImage(0, top + label, original);
    painter.drawText(QRect(0, top, width, label), Qt::AlignCenter, QStringLiteral("原图"));
    for (int i = 0; i < 3; ++i) {
      // Each run writes into a fresh clone, so the unchanged photo stays the source for every
      // method and level.
      std::unique_ptr<Cimage> result = photo.Clone();
      const int strength = methods[m].strength(levels[i]);
      // Exactly one of these three calls runs, chosen by the row index m, which follows the order
      // of methods.
      if (m == 0) library.SkinWhiteningUseColorBalance(photo.Pointer(), result->Pointer(), mask.data(), photo.Width(), photo.Height(), photo.Stride(), strength);
      if (m == 1) library.SkinWhiteningUseLogCurve(photo.Pointer(), result->Pointer(), mask.data(), photo.Width(), photo.Height(), photo.Stride(), strength);
      if (m == 2) library.SkinWhiteningUseWhiteMask(photo.Pointer(), result->Pointer(), mask.data(), photo.Width(), photo.Height(), photo.Stride(), strength);
      const int left = (i + 1) * width;
      painter.drawImage(left, top + label, View(*result).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      painter.drawText(QRect(left, top, width, label), Qt::AlignCenter,
                       QString::fromUtf8(methods[m].name) + QStringLiteral("  %1").arg(levels[i]));
    }
  }
  painter.end();
  // Returns 0 if the strip was written and 1 otherwise. With no format given, QImage::save picks
  // the format from the file suffix.
  return strip.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
