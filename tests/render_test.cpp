// Drawing an image onto other surfaces, pixel by pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "image/cimage.h"
#include "image/picture_object.h"
#include "platform/rounding.h"

namespace {

// Field order matches the byte order in memory, blue first, so At and Paint read bytes 0, 1, 2
// straight into b, g, r.
struct Bgr {
  uint8_t b, g, r;
  bool operator==(const Bgr&) const = default;
};

// Every pixel of the test picture is told apart by its colour: (x, y, 1).
Bgr Tag(int32_t x, int32_t y) { return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1}; }

// Pixel (x, y) gets blue x and green y, each wrapped to 8 bits by Tag, with red 1. For example,
// (300, 2) is stored as (44, 2, 1).
void Paint(Cimage& image) {
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x) {
      const Bgr c = Tag(x, y);
      uint8_t* p = image.Pointer() + y * image.Stride() + 3 * x;
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
}

Bgr At(const platform::DrawingContext& dc, int32_t x, int32_t y) {
  const uint8_t* p = dc.Selected()->Row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// Matches the 0x090909 fill, so any pixel still at 9, 9, 9 was not drawn.
const Bgr kUntouched{9, 9, 9};

// A destination surface of w x h pixels, all kUntouched.
struct Surface {
  Surface(int32_t w, int32_t h) : bitmap(platform::Bitmap::Create(w, h)) {
    platform::FillBitmap(*bitmap, 0x090909);
    dc.Select(bitmap.get());
  }
  // The destructor body deselects the bitmap before any member is destroyed. dc, declared after
  // bitmap, is then destroyed first.
  ~Surface() { dc.Select(nullptr); }
  std::unique_ptr<platform::Bitmap> bitmap;
  platform::DrawingContext dc;
};

class RenderTest : public testing::Test {
 protected:
  RenderTest() {
    EXPECT_TRUE(image.CreateNewImage(6, 4));
    Paint(image);
  }
  Cimage image;
};

TEST_F(RenderTest, OutPutWithOnlyTheContextCopiesTheWholeImage) {
  Surface s(8, 6);
  EXPECT_TRUE(image.OutPut(&s.dc));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(s.dc, x, y), x < 6 && y < 4 ? Tag(x, y) : kUntouched) << x << "," << y;
}

TEST_F(RenderTest, OutPutPassesNegativeSizesAndRasterOperations) {
  Surface s(8, 6);
  // A width of -3 runs left of X in both pictures: source columns 1..3.
  EXPECT_TRUE(image.OutPut(&s.dc, 5, 0, -3, 1, 4, 0));
  EXPECT_EQ(At(s.dc, 2, 0), Tag(1, 0));
  EXPECT_EQ(At(s.dc, 4, 0), Tag(3, 0));
  EXPECT_EQ(At(s.dc, 5, 0), kUntouched);
  EXPECT_EQ(At(s.dc, 1, 0), kUntouched);
  // kSrcInvert XORs the source pixel into the destination: source (3, 2) is (3, 2, 1), and each
  // byte is XORed with the fill value 9.
  EXPECT_TRUE(image.OutPut(&s.dc, 0, 2, 1, 1, 3, 2, platform::kSrcInvert));
  EXPECT_EQ(At(s.dc, 0, 2), (Bgr{static_cast<uint8_t>(3 ^ 9), static_cast<uint8_t>(2 ^ 9), 1 ^ 9}));
  // An unknown raster operation fails even with every extent zero.
  EXPECT_FALSE(image.OutPut(&s.dc, 0, 0, 0, 0, 0, 0, 0x123456)) << "an unknown raster operation";
  EXPECT_FALSE(image.OutPut(nullptr));
}

TEST_F(RenderTest, RenderWithOnlyTheContextCopiesOneToOneAndLeavesTheStretchMode) {
  Surface s(8, 6);
  // A new context starts black-on-white. Render switches it to colour-on-colour and does not
  // restore it afterwards.
  EXPECT_EQ(s.dc.StretchMode(), platform::kBlackOnWhite);
  image.Render(&s.dc);
  EXPECT_EQ(s.dc.StretchMode(), platform::kColorOnColor);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(s.dc, x, y), x < 6 && y < 4 ? Tag(x, y) : kUntouched) << x << "," << y;
}

TEST_F(RenderTest, NegativeSourceExtentsMirror) {
  Surface across(8, 6);
  // With every other extent 0, the test expects the full 6 x 4 image. A source width of -6 mirrors
  // it, so destination column x shows source column 5 - x.
  image.Render(&across.dc, 6, 0, 0, 0, 0, 0, -6, 0);  // drawn in the columns left of x = 6
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(At(across.dc, x, y), Tag(5 - x, y)) << x << "," << y;
  EXPECT_EQ(At(across.dc, 6, 0), kUntouched);

  Surface down(8, 6);
  // A source height of -4 flips the image vertically: destination row y shows source row 3 - y.
  image.Render(&down.dc, 0, 4, 0, 0, 0, 0, 0, -4);  // drawn in the rows above y = 4
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(At(down.dc, x, y), Tag(x, 3 - y)) << x << "," << y;
}

TEST_F(RenderTest, NegativeSourceOriginStartsAtZero) {
  Surface s(8, 6);
  // The source origin (-5, -2) is read as (0, 0). Only a 3 x 2 block lands at (1, 1), so (4, 1)
  // and (0, 1) keep the fill.
  image.Render(&s.dc, 1, 1, 3, 2, -5, -2, 3, 2);
  EXPECT_EQ(At(s.dc, 1, 1), Tag(0, 0));
  EXPECT_EQ(At(s.dc, 3, 2), Tag(2, 1));
  EXPECT_EQ(At(s.dc, 4, 1), kUntouched);
  EXPECT_EQ(At(s.dc, 0, 1), kUntouched);
}

// Halving keeps every second source row and column with no averaging: destination (x, y) shows
// source (2x + 1, 2y + 1).
TEST(RenderShrinkTest, HalfSizeDropsRowsAndColumns) {
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(600, 400));
  Paint(image);  // x and y modulo 256 in blue and green, 1 in red
  Surface s(300, 200);
  image.Render(&s.dc, 0, 0, 300, 200);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) ASSERT_EQ(At(s.dc, x, y), Tag(2 * x + 1, 2 * y + 1)) << x << "," << y;
}

TEST(RenderEmptyTest, AnEmptyImageDrawsNothing) {
  Cimage empty;
  Surface s(4, 4);
  empty.Render(&s.dc);
  EXPECT_FALSE(empty.OutPut(&s.dc));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(s.dc, x, y), kUntouched);
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(2, 2));
  // An empty Cimage's hdc() is null, so neither call gets a context to draw on.
  image.Render(empty.hdc());  // onto an image without a context: nothing
  EXPECT_FALSE(image.OutPut(empty.hdc()));
}

// Pixels are length × 1440 / 2540 / twips, rounded half to even. For example, 500 gives 720000 /
// 2540 / 15 = 18.9, which rounds to 19. For 1491308, the product 2,147,483,520 still fits in 32
// bits.
TEST(HimetricTest, ScreenPixelsAtFifteenAndTwelveTwips) {
  struct Case {
    int32_t length;
    float twips;
    int32_t pixels;
  };
  for (const Case& c : {Case{2540, 15, 96}, Case{500, 15, 19}, Case{265, 15, 10}, Case{2540, 12, 120},
                        Case{0, 15, 0}, Case{-2540, 15, -96}, Case{1491308, 15, 56364}})
    EXPECT_EQ(HimetricToPixels(c.length, c.twips), c.pixels) << c.length << " at " << c.twips;
  // 2540 * 1440 / 2540 / 64 = 22.5: ties go to the even integer.
  EXPECT_EQ(HimetricToPixels(2540, 64), 22);
  // 1491309 × 1440 = 2,147,484,960, which is past INT32_MAX.
  EXPECT_THROW(HimetricToPixels(1491309, 15), platform::Overflow) << "the 32-bit product overflows";
  // 1000000 × 1440 / 2540 is about 566929. Dividing by 0.0001 gives about 5.7e9, which does not
  // fit in 32 bits.
  EXPECT_THROW(HimetricToPixels(1000000, 0.0001f), platform::Overflow) << "the result overflows";
}

TEST(PictureObjectTest, NoPictureLeavesTheImageAsItWas) {
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(3, 3));
  image.Pointer()[0] = 42;
  uint8_t* const pointer = image.Pointer();
  // A null picture keeps the buffer pointer, the size and the contents.
  image.LoadPictureFromStdPicture(nullptr);
  EXPECT_EQ(image.Pointer(), pointer);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Pointer()[0], 42);
}

TEST(PictureObjectTest, PictureIsDrawnUprightAtScreenSize) {
  // 96 x 48 pixels at 96 dots per inch: 2540 x 1270 HIMETRIC.
  QImage picture(96, 48, QImage::Format_RGB32);
  // 3780 dots per metre is about 96 per inch. 96 pixels is then one inch, or 2540 HIMETRIC.
  picture.setDotsPerMeterX(3780);
  picture.setDotsPerMeterY(3780);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 96; ++x) picture.setPixel(x, y, qRgb(200, x, y));
  const DecodedPicture object(picture);
  ASSERT_EQ(object.Width(), 2540);
  ASSERT_EQ(object.Height(), 1270);
  Cimage image;
  image.LoadPictureFromStdPicture(&object);  // no screen here: 15 twips per pixel
  ASSERT_EQ(image.Width(), 96);
  ASSERT_EQ(image.Height(), 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 96; ++x) {
      const uint8_t* p = image.Pointer() + y * image.Stride() + 3 * x;
      // Row 0 stays on top, and the BGR bytes are y, x and 200, as painted.
      ASSERT_EQ((Bgr{p[0], p[1], p[2]}), (Bgr{static_cast<uint8_t>(y), static_cast<uint8_t>(x), 200})) << x << "," << y;
    }
}

}  // namespace
