// A picture object: a picture that knows its size in HIMETRIC units
// (0.01 mm) and draws itself into a pixel rectangle.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

#include "platform/drawing.h"

class PictureObject {
 public:
  virtual ~PictureObject() = default;
  // The picture's size in HIMETRIC units.
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Draws the HIMETRIC source rectangle (xSrc, ySrc, cxSrc, cySrc) into the
  // pixel rectangle (x, y, cx, cy) of `hdc`. HIMETRIC y grows upwards, so a
  // source starting at the picture's height with a negative height draws
  // it upright.
  virtual void Render(platform::DrawingContext* hdc, int32_t x, int32_t y, int32_t cx, int32_t cy,
                      int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc) const = 0;
};

// A picture object over a decoded picture, sized by its resolution (96 dots
// per inch when the picture states none).
class DecodedPicture : public PictureObject {
 public:
  explicit DecodedPicture(const QImage& image);
  ~DecodedPicture() override;
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  void Render(platform::DrawingContext* hdc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc,
              int32_t ySrc, int32_t cxSrc, int32_t cySrc) const override;

 private:
  std::unique_ptr<platform::Bitmap> pixels_;
  platform::DrawingContext context_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};
