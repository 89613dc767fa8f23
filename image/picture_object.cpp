/*
 * Wraps a decoded QImage as a picture sized in HIMETRIC. The constructor copies the pixels into a
 * 24-bit platform bitmap, selects it into the object's own context, and converts the pixel size to
 * HIMETRIC using the image's resolution. Render maps a HIMETRIC source rectangle, with y counted
 * from the bottom edge, back to bitmap pixels and stretches it to the target.
 */
#include "image/picture_object.h"

#include <cmath>
#include <cstring>

namespace {

// HIMETRIC units for `pixels` at `dotsPerMeter` (100,000 HIMETRIC a meter).
int32_t Himetric(int32_t pixels, int dotsPerMeter) {
  // A missing or nonpositive resolution falls back to 96 dpi, so 96 pixels give 2540.
  const double perMeter = dotsPerMeter > 0 ? dotsPerMeter : 96 / 0.0254;
  return static_cast<int32_t>(std::lround(pixels * 100000.0 / perMeter));
}

}  // namespace

DecodedPicture::DecodedPicture(const QImage& image) {
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  pixels_ = platform::Bitmap::Create(bgr.width(), bgr.height());
  // Without a bitmap, the sizes keep their defaults and Render draws nothing.
  if (!pixels_) return;
  for (int32_t y = 0; y < bgr.height(); ++y)
    std::memcpy(pixels_->Row(y), bgr.constScanLine(y), static_cast<size_t>(bgr.width()) * 3);
  context_.Select(pixels_.get());
  width_ = Himetric(bgr.width(), image.dotsPerMeterX());
  height_ = Himetric(bgr.height(), image.dotsPerMeterY());
}

DecodedPicture::~DecodedPicture() { context_.Select(nullptr); }

void DecodedPicture::Render(platform::DrawingContext* hdc, int32_t x, int32_t y, int32_t cx, int32_t cy,
                            int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc) const {
  if (!pixels_ || width_ <= 0 || height_ <= 0) return;
  // HIMETRIC to the picture's pixels; y counts from the bottom edge.
  const double sx = static_cast<double>(pixels_->Width()) / width_;
  const double sy = static_cast<double>(pixels_->Height()) / height_;
  const auto px = [](double v) { return static_cast<int32_t>(std::lround(v)); };
  // With ySrc = height_ and cySrc = -height_, the source row is (height_ - height_) * sy = 0 and
  // the extent is +Height pixels, which gives an upright copy.
  platform::StretchCopy(hdc, x, y, cx, cy, &context_, px(xSrc * sx), px((height_ - ySrc) * sy), px(cxSrc * sx),
                        px(-cySrc * sy), platform::kSrcCopy);
}
