// Showing source and result in the real window, read back from the
// widgets, and panning them with real mouse events.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <filesystem>

#include "tests/recorder_library.h"
#include "window/frm_test.h"
#include "window/picture_box.h"

namespace {

// Installed below as the palette's HighlightedText and Base colours, so a grabbed pixel tells them
// apart: the frame colour shows around an actual-size picture, and the picture colour fills the
// unused part of a fitted picture's box.
const QRgb kFrameBackground = qRgb(255, 255, 0);
const QRgb kPictureBackground = qRgb(0, 255, 255);

// The test picture's pixel (x, y) is red 1, green y, blue x (modulo 256).
QRgb Tag(int x, int y) { return qRgb(1, y % 256, x % 256); }

// Bytes go blue, green, red, so pixel (x, y) reads back as Tag(x, y); the rerun test relies on
// this order, where bytes 50, 60, 70 show as qRgb(70, 60, 50). The uint8_t casts wrap just as
// Tag's modulo does, and rows are reached through Stride, so any row padding is left alone.
std::unique_ptr<Cimage> Picture(int32_t w, int32_t h) {
  auto picture = std::make_unique<Cimage>();
  EXPECT_TRUE(picture->CreateNewImage(w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = picture->Pointer() + y * picture->Stride() + 3 * x;
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 1;
    }
  return picture;
}

// Opens the recorder library beside the test executable once per process and calls its counter;
// the tests read it before and after an action and compare only the difference.
int32_t RecorderCalls() {
  static void* handle = dlopen(
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libvelarix_recorder.so").c_str(), RTLD_NOW);
  static auto calls = reinterpret_cast<RecorderCallsFunction>(dlsym(handle, "RecorderCalls"));
  return calls(nullptr);
}

class DisplayWindow : public FrmTest {
 public:
  using FrmTest::FrmTest;
  using FrmTest::DstImage;
  using FrmTest::SrcImage;
  using FrmTest::TakePicture;
};

class DisplayTest : public testing::Test {
 protected:
  // library is declared before window, so it is built first and can be handed to it. The palette
  // is set before Load, and the widgets are then found by object name.
  DisplayTest() : library("libvelarix_recorder.so"), window(library) {
    QPalette colours = window.palette();
    colours.setColor(QPalette::HighlightedText, QColor(kFrameBackground));
    colours.setColor(QPalette::Base, QColor(kPictureBackground));
    window.setPalette(colours);
    window.Load();
    preview = window.findChild<QCheckBox*>(QStringLiteral("ChkPreview"));
    srcFrame = window.findChild<PictureBox*>(QStringLiteral("PicSrcFrame"));
    dstFrame = window.findChild<PictureBox*>(QStringLiteral("PicDstFrame"));
    src = window.findChild<PictureBox*>(QStringLiteral("PicSrc"));
    dst = window.findChild<PictureBox*>(QStringLiteral("PicDst"));
  }

  // What the open command does once it holds a picture: run, then show.
  void Show(int32_t w, int32_t h, bool fitted) {
    // A failed assertion here returns only from Show, not from the calling test.
    ASSERT_TRUE(window.TakePicture(Picture(w, h)));
    // The display follows every change of the check box; ticking it and,
    // for actual size, clearing it again shows the picture in that mode.
    preview->setChecked(!preview->isChecked());
    if (preview->isChecked() != fitted) preview->setChecked(fitted);
  }

  // Renders the widget into an image so colours can be compared at widget coordinates; each frame
  // here is 600 by 600 pixels.
  QImage Shown(PictureBox* frame) const { return frame->grab().toImage(); }

  whitening::Library library;
  DisplayWindow window;
  QCheckBox* preview;
  PictureBox *srcFrame, *dstFrame, *src, *dst;
};

// With no picture loaded, two clicks leave the frame's image and the source box's laid-out
// geometry exactly as they were.
TEST_F(DisplayTest, WithoutAPictureTheCheckBoxChangesNothing) {
  const QImage before = Shown(srcFrame);
  preview->click();
  preview->click();
  EXPECT_EQ(Shown(srcFrame), before);
  EXPECT_EQ(src->geometry(), QRect(104, 100, 309, 342));
}

// Fitted mode: the box fills the frame, and a 300 by 200 picture is drawn unscaled at ((600 - 300)
// / 2, (600 - 200) / 2) = (150, 200), with its last pixel at (449, 399). One pixel beyond it on
// any side is the box's colour.
TEST_F(DisplayTest, FittedSmallPictureIsCentredUnscaled) {
  Show(300, 200, true);
  EXPECT_EQ(src->geometry(), QRect(0, 0, 600, 600));
  for (PictureBox* frame : {srcFrame, dstFrame}) {
    const QImage shown = Shown(frame);
    EXPECT_EQ(shown.pixel(150, 200), Tag(0, 0));
    EXPECT_EQ(shown.pixel(449, 399), Tag(299, 199));
    EXPECT_EQ(shown.pixel(149, 200), kPictureBackground);
    EXPECT_EQ(shown.pixel(150, 199), kPictureBackground);
    EXPECT_EQ(shown.pixel(450, 399), kPictureBackground);
  }
}

// 1200 by 600 halves to 600 by 300 and is centred at top (600 - 300) / 2 = 150, so rows 150 to 449
// hold the picture and the rows just outside are box colour.
TEST_F(DisplayTest, FittedLargePictureIsShrunkIntoTheBox) {
  Show(1200, 600, true);
  const QImage shown = Shown(srcFrame);
  EXPECT_EQ(shown.pixel(0, 150), Tag(1, 1));
  EXPECT_EQ(shown.pixel(599, 449), Tag(1199, 599));
  EXPECT_EQ(shown.pixel(300, 149), kPictureBackground);
  EXPECT_EQ(shown.pixel(300, 450), kPictureBackground);
}

// Actual size: the box shrinks to the picture and is centred in the frame, so everything outside
// it is frame colour.
TEST_F(DisplayTest, ActualSizeCentresThePictureInItsFrame) {
  Show(300, 200, false);
  EXPECT_EQ(src->geometry(), QRect(150, 200, 300, 200));
  EXPECT_EQ(dst->geometry(), QRect(150, 200, 300, 200));
  const QImage shown = Shown(dstFrame);
  EXPECT_EQ(shown.pixel(150, 200), Tag(0, 0));
  EXPECT_EQ(shown.pixel(449, 399), Tag(299, 199));
  EXPECT_EQ(shown.pixel(149, 200), kFrameBackground);
  EXPECT_EQ(shown.pixel(450, 200), kFrameBackground);
}

// A picture larger than the frame still centres: Left = (600 - 2000) / 2 = -700 and Top = (600 -
// 1500) / 2 = -450, so frame pixel (0, 0) is picture pixel (700, 450).
TEST_F(DisplayTest, ActualSizeOfALargePictureShowsItsMiddle) {
  Show(2000, 1500, false);
  EXPECT_EQ(src->Left(), -700.0f);
  EXPECT_EQ(src->Top(), -450.0f);
  const QImage shown = Shown(srcFrame);
  EXPECT_EQ(shown.pixel(0, 0), Tag(700, 450));
  EXPECT_EQ(shown.pixel(599, 599), Tag(1299, 1049));
}

// (600 - 601) / 2 gives Left -0.5, and frame column 0 is then expected to show picture column 1.
TEST_F(DisplayTest, HalfAPixelOffLandsOnThePixelToTheLeft) {
  Show(601, 600, false);
  EXPECT_EQ(src->Left(), -0.5f);
  EXPECT_EQ(src->Top(), 0.0f);
  EXPECT_EQ(Shown(srcFrame).pixel(0, 0), Tag(1, 0));
}

TEST_F(DisplayTest, ARerunRedrawsTheResultOnly) {
  Show(300, 200, true);
  // The source changes behind the pictures' back; the rerun copies it into
  // the result, and only the result picture is drawn again.
  uint8_t* first = window.SrcImage().Pointer();
  first[0] = 50, first[1] = 60, first[2] = 70;
  // The counter is read just before the slider moves, so the check covers only the calls of this
  // run.
  const int32_t calls = RecorderCalls();
  window.findChild<QScrollBar*>(QStringLiteral("SLevel"))->setValue(6);
  EXPECT_EQ(RecorderCalls(), calls + 2) << "one detection and one whitening";
  EXPECT_EQ(Shown(dstFrame).pixel(150, 200), qRgb(70, 60, 50));
  EXPECT_EQ(Shown(srcFrame).pixel(150, 200), Tag(0, 0));
  EXPECT_EQ(src->geometry(), QRect(0, 0, 600, 600));
}

// A full round trip of the check box changes the layout both ways while the counter stays put, so
// redisplay alone does not call the library.
TEST_F(DisplayTest, SwitchingModesRedrawsWithoutARun) {
  Show(300, 200, true);
  const int32_t calls = RecorderCalls();
  preview->click();
  EXPECT_EQ(src->geometry(), QRect(150, 200, 300, 200));
  preview->click();
  EXPECT_EQ(src->geometry(), QRect(0, 0, 600, 600));
  EXPECT_EQ(Shown(srcFrame).pixel(150, 200), Tag(0, 0));
  EXPECT_EQ(RecorderCalls(), calls);
}

// Panning with the mouse, through the window as the platform delivers it.
class PanTest : public DisplayTest {
 protected:
  // Panning needs the window shown and exposed; the events are then sent to its QWindow at window
  // coordinates.
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    screen = window.windowHandle();
  }
  void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(screen, button, {}, at); }
  void MoveTo(QPoint at) { QTest::mouseMove(screen, at); }
  void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(screen, button, {}, at); }
  QPointF Place(PictureBox* p) const { return {p->Left(), p->Top()}; }
  void ExpectTogether() {
    EXPECT_EQ(src->Left(), dst->Left());
    EXPECT_EQ(src->Top(), dst->Top());
  }

  QWindow* screen = nullptr;
  // The middle of each viewport, in the window.
  const QPoint srcMiddle{308, 308};
  // srcMiddle is 8 + 300 on each axis, and dstMiddle is 616 + 300 across, which puts the result
  // frame's left edge 616 pixels into the window.
  const QPoint dstMiddle{916, 308};
};

// With Left -700 and Top -450, the press at frame point (300, 300) holds picture point (1000,
// 750). Left may range from 600 - 2000 = -1400 to 0: a proposal of -1430 is refused and Left keeps
// -1390, while +150 is clamped to 0. y 300 gives Top 300 - 8 - 750 = -458, and returning to y 308
// restores -450, hence Tag(0, 450).
TEST_F(PanTest, StopsAtTheLeftEdgeAndRefusesMovesPastTheLimit) {
  Show(2000, 1500, false);
  Press(srcMiddle);  // holds picture point (1000, 750)
  // The proposed Left is the pointer's x - 8 - 1000.
  MoveTo({-1390 + 1008, 308});
  EXPECT_EQ(Place(src), QPointF(-1390, -450));
  ExpectTogether();
  MoveTo({-1430 + 1008, 308});
  EXPECT_EQ(src->Left(), -1390.0f) << "past the limit of -1400: refused, not clamped";
  MoveTo({-1400 + 1008, 300});
  EXPECT_EQ(Place(src), QPointF(-1400, -458)) << "the limit itself, and the vertical rule on its own";
  MoveTo({1008 + 150, 308});
  EXPECT_EQ(src->Left(), 0.0f) << "an overshoot to the right stops at 0";
  ExpectTogether();
  Release({1008 + 150, 308});
  EXPECT_EQ(Shown(srcFrame).pixel(0, 0), Tag(0, 450));
}

// A 300-wide picture fits across, so Left stays at (600 - 300) / 2 = 150 and only the upward move
// applies: Top -700 - 100 = -800.
TEST_F(PanTest, NarrowPictureMovesOnlyVertically) {
  Show(300, 2000, false);
  EXPECT_EQ(Place(src), QPointF(150, -700));
  Press(srcMiddle);
  MoveTo(srcMiddle + QPoint(-80, -100));
  EXPECT_EQ(Place(src), QPointF(150, -800));
  ExpectTogether();
  Release(srcMiddle + QPoint(-80, -100));
}

// A picture exactly the frame's size has no room to move in either direction.
TEST_F(PanTest, FramedPictureNeverMoves) {
  Show(600, 600, false);
  Press(srcMiddle);
  for (QPoint step : {QPoint(-50, -50), QPoint(50, 50), QPoint(-300, 200)}) {
    MoveTo(srcMiddle + step);
    EXPECT_EQ(Place(src), QPointF(0, 0));
  }
  Release(srcMiddle);
}

// A right-button drag, and a left drag with the right button also held, both leave the picture at
// its centred place.
TEST_F(PanTest, OnlyTheLeftButtonAloneDrags) {
  Show(2000, 1500, false);
  Press(srcMiddle, Qt::RightButton);
  MoveTo(srcMiddle + QPoint(-100, -100));
  Release(srcMiddle + QPoint(-100, -100), Qt::RightButton);
  EXPECT_EQ(Place(src), QPointF(-700, -450));
  Press(srcMiddle);
  Press(srcMiddle, Qt::RightButton);
  MoveTo(srcMiddle + QPoint(-100, -100));
  EXPECT_EQ(Place(src), QPointF(-700, -450)) << "left and right held together";
  Release(srcMiddle + QPoint(-100, -100), Qt::RightButton);
  Release(srcMiddle + QPoint(-100, -100));
}

// In fitted mode the box sits at (0, 0), and dragging does not move it.
TEST_F(PanTest, DraggingInThePreviewMovesNothing) {
  Show(2000, 1500, true);
  Press(srcMiddle);
  MoveTo(srcMiddle + QPoint(-100, -100));
  Release(srcMiddle + QPoint(-100, -100));
  EXPECT_EQ(Place(src), QPointF(0, 0));
}

// The source drag moves by (-123, 77) to (-823, -373). Two clicks recentre both pictures, so the
// same drag on the result frame must land both on that same place.
TEST_F(PanTest, ADragOnTheResultMovesBothAsOnTheSource) {
  Show(2000, 1500, false);
  Press(srcMiddle);
  MoveTo(srcMiddle + QPoint(-123, 77));
  Release(srcMiddle + QPoint(-123, 77));
  const QPointF bySource = Place(src);
  EXPECT_EQ(bySource, QPointF(-823, -373));
  preview->click();  // lay the pictures out again
  preview->click();
  ASSERT_EQ(Place(src), QPointF(-700, -450));
  Press(dstMiddle);
  MoveTo(dstMiddle + QPoint(-123, 77));
  Release(dstMiddle + QPoint(-123, 77));
  EXPECT_EQ(Place(src), bySource);
  ExpectTogether();
}

}  // namespace
