/*
 * Checks PictureBox both as a drawing surface and as a viewport. The fixture puts a 100x100 frame
 * at (10, 10) in a 200x200 window, with a HighlightedText background and no surface. Inside it
 * sits a 40x30 picture at (20, 30) with a Base background and a surface. Tests write pixels
 * straight into the surface rows in blue-green-red order. They then read the result back through
 * grab, and also cover Cls, resizing, float positions and mouse signals.
 */
#include "window/picture_box.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

class PictureBoxTest : public testing::Test {
 protected:
  PictureBoxTest() {
    window.setFixedSize(200, 200);
    frame = new PictureBox(&window, QPalette::HighlightedText, false);
    frame->Move(10, 10, 100, 100);
    picture = new PictureBox(frame, QPalette::Base, true);
    picture->Move(20, 30, 40, 30);
  }

  // Expected background colours, taken from the palette role each box was built with.
  QRgb Background() const { return picture->palette().color(QPalette::Base).rgb(); }
  QRgb FrameBackground() const { return frame->palette().color(QPalette::HighlightedText).rgb(); }

  // Writes three bytes, blue then green then red, into the selected bitmap's row. No range check
  // is made, so callers keep x below the width and y below the height.
  void PutPixel(int x, int y, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* p = picture->hDC()->Selected()->Row(y) + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }

  QWidget window;
  PictureBox* frame;
  PictureBox* picture;
};

TEST_F(PictureBoxTest, SurfaceIsShownBlueGreenRedTopRowFirst) {
  picture->Cls();
  PutPixel(3, 0, 0x10, 0x20, 0x30);
  PutPixel(39, 29, 0xA0, 0xB0, 0xC0);
  picture->Refresh();
  const QImage shown = picture->grab().toImage();
  EXPECT_EQ(shown.pixel(3, 0), qRgb(0x30, 0x20, 0x10));
  EXPECT_EQ(shown.pixel(39, 29), qRgb(0xC0, 0xB0, 0xA0));
  // The neighbouring pixel, untouched since Cls, shows the background.
  EXPECT_EQ(shown.pixel(4, 0), Background());
}

TEST_F(PictureBoxTest, ClsFillsTheSurfaceWithTheBackground) {
  PutPixel(5, 5, 1, 2, 3);
  picture->Cls();
  const platform::Bitmap* surface = picture->hDC()->Selected();
  const QRgb bg = Background();
  for (int y = 0; y < surface->Height(); ++y)
    for (int x = 0; x < surface->Width(); ++x) {
      const uint8_t* p = surface->Row(y) + 3 * x;
      ASSERT_EQ(qRgb(p[2], p[1], p[0]), bg) << x << "," << y;
    }
}

// Grows the picture from 40x30 to 60x50. The pixel at (2, 2), byte offset 6 in row 2, must
// survive. The point (55, 45) lies outside the old area, so it holds the background.
TEST_F(PictureBoxTest, ResizeKeepsTheSurfaceAndFillsNewArea) {
  picture->Cls();
  PutPixel(2, 2, 9, 8, 7);
  picture->SetWidth(60);
  picture->SetHeight(50);
  EXPECT_EQ(picture->ScaleWidth(), 60);
  EXPECT_EQ(picture->ScaleHeight(), 50);
  const platform::Bitmap* surface = picture->hDC()->Selected();
  ASSERT_EQ(surface->Width(), 60);
  ASSERT_EQ(surface->Height(), 50);
  const uint8_t* kept = surface->Row(2) + 6;
  EXPECT_EQ(qRgb(kept[2], kept[1], kept[0]), qRgb(7, 8, 9));
  const uint8_t* fresh = surface->Row(45) + 3 * 55;
  EXPECT_EQ(qRgb(fresh[2], fresh[1], fresh[0]), Background());
}

// Both halves round down to the whole pixel: −0.5 becomes −1 and 150.5 becomes 150.
TEST_F(PictureBoxTest, PositionsAreSinglePrecisionAndHalvesGoLeft) {
  picture->Move(-0.5f, 150.5f);
  EXPECT_EQ(picture->Left(), -0.5f);
  EXPECT_EQ(picture->Top(), 150.5f);
  EXPECT_EQ(picture->pos(), QPoint(-1, 150));
  EXPECT_EQ(picture->Width(), 40.0f);
  picture->SetLeft(-700);
  EXPECT_EQ(picture->pos(), QPoint(-700, 150));
}

TEST_F(PictureBoxTest, FrameClipsThePictureAndShowsItsBackground) {
  picture->Cls();
  PutPixel(0, 0, 0, 0, 0);   // lands outside the frame
  PutPixel(15, 5, 0, 0, 0);  // lands at (5, 0) of the frame
  // The picture now spans frame x −10..29 and y −5..24. Its pixel (15, 5) shows at (5, 0), its
  // pixel (0, 0) is clipped away, and (29, 24) is its last visible pixel.
  picture->Move(-10, -5);
  const QImage shown = frame->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(100, 100));
  EXPECT_EQ(shown.pixel(5, 0), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(4, 0), Background());
  EXPECT_EQ(shown.pixel(29, 24), Background());
  EXPECT_EQ(shown.pixel(30, 25), FrameBackground()) << "outside the picture";
}

TEST_F(PictureBoxTest, MouseEventsCarryButtonCodesAndPictureCoordinates) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy downs(picture, &PictureBox::MouseDown);
  QSignalSpy moves(picture, &PictureBox::MouseMove);
  // Through the window, as the platform delivers them.
  QWindow* screen = window.windowHandle();
  // The frame's (10, 10) plus the picture's (20, 30).
  const QPoint origin(30, 40);  // the picture's corner in the window
  QTest::mousePress(screen, Qt::LeftButton, Qt::ShiftModifier, origin + QPoint(5, 7));
  ASSERT_EQ(downs.size(), 1);
  EXPECT_EQ(downs[0][0].value<int16_t>(), PictureBox::kLeftButton);
  // Shift arrives as code 1 in the second argument.
  EXPECT_EQ(downs[0][1].value<int16_t>(), 1);
  EXPECT_EQ(downs[0][2].toFloat(), 5.0f);
  EXPECT_EQ(downs[0][3].toFloat(), 7.0f);
  // The pressed picture keeps getting moves, also outside itself.
  QTest::mouseMove(screen, origin + QPoint(-15, 50));
  ASSERT_EQ(moves.size(), 1);
  EXPECT_EQ(moves[0][0].value<int16_t>(), PictureBox::kLeftButton);
  EXPECT_EQ(moves[0][2].toFloat(), -15.0f);
  EXPECT_EQ(moves[0][3].toFloat(), 50.0f);
  QTest::mouseRelease(screen, Qt::LeftButton, Qt::NoModifier, origin + QPoint(-15, 50));
  QTest::mousePress(screen, Qt::RightButton, Qt::NoModifier, origin + QPoint(1, 1));
  ASSERT_EQ(downs.size(), 2);
  EXPECT_EQ(downs[1][0].value<int16_t>(), PictureBox::kRightButton);
  QTest::mouseRelease(screen, Qt::RightButton, Qt::NoModifier, origin + QPoint(1, 1));
}

}  // namespace
