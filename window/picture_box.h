// A picture box: a borderless rectangle with a background colour, placed in
// its parent by single-precision Left/Top/Width/Height. With AutoRedraw it
// owns a persistent drawing surface of its own size; what is drawn into
// hDC() stays there, and the screen is repainted from it. A picture box
// clips the picture boxes inside it.
#pragma once

#include <QPalette>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "platform/drawing.h"

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  // Mouse button codes of MouseDown and MouseMove, combinable for MouseMove.
  static constexpr int16_t kLeftButton = 1;
  static constexpr int16_t kRightButton = 2;
  static constexpr int16_t kMiddleButton = 4;

  PictureBox(QWidget* parent, QPalette::ColorRole background, bool autoRedraw);
  ~PictureBox() override;

  // Fills the whole persistent surface with the background colour.
  void Cls();
  // Places the box in its parent; width and height, when given, resize it.
  void Move(float left, float top);
  void Move(float left, float top, float width, float height);

  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetLeft(float left);
  void SetTop(float top);
  // Resizes the box; the surface keeps what it holds, new area in the
  // background colour.
  void SetWidth(float width);
  void SetHeight(float height);

  // Inner size in pixels.
  int32_t ScaleWidth() const { return width(); }
  int32_t ScaleHeight() const { return height(); }

  // The persistent surface's drawing context; null without AutoRedraw.
  platform::DrawingContext* hDC();

  // Repaints the box on the screen from its surface, at once.
  void Refresh();

 signals:
  // button: the button pressed; shift: 1 Shift, 2 Ctrl, 4 Alt; x, y in
  // pixels of this box.
  void MouseDown(int16_t button, int16_t shift, float x, float y);
  // button: the buttons held. Keeps coming while a button is held after a
  // press on this box, also with the pointer outside it.
  void MouseMove(int16_t button, int16_t shift, float x, float y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void ApplyGeometry();
  // The surface follows the box's size when it is next used, so that a
  // width and a height set one after the other make one new surface.
  void EnsureSurface();
  uint32_t BackgroundRgb() const;

  QPalette::ColorRole background_;
  float left_ = 0;
  float top_ = 0;
  float width_ = 0;
  float height_ = 0;
  std::unique_ptr<platform::DrawingContext> context_;
  std::unique_ptr<platform::Bitmap> surface_;
  bool surfaceStale_ = true;
};
