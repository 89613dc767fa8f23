/*
 * Implements the picture box as a QWidget that keeps its float position and size as given and
 * turns them into pixel geometry. With AutoRedraw, drawing goes through a platform drawing context
 * selected onto a 3-byte-per-pixel bitmap, and paintEvent copies that surface to the screen. A
 * resize only marks the surface stale; EnsureSurface rebuilds it when Cls, hDC or a paint next
 * needs it, keeping the old pixels. Mouse presses and moves are re-emitted as signals with button
 * and modifier bit codes.
 */
#include "window/picture_box.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A press passes the single button that changed, a move the set of buttons held, so both map
// through the same bits.
int16_t ButtonCode(Qt::MouseButtons buttons) {
  int16_t code = 0;
  if (buttons & Qt::LeftButton) code |= PictureBox::kLeftButton;
  if (buttons & Qt::RightButton) code |= PictureBox::kRightButton;
  if (buttons & Qt::MiddleButton) code |= PictureBox::kMiddleButton;
  return code;
}

// Ctrl with Shift gives 3.
int16_t ShiftCode(Qt::KeyboardModifiers modifiers) {
  int16_t code = 0;
  if (modifiers & Qt::ShiftModifier) code |= 1;
  if (modifiers & Qt::ControlModifier) code |= 2;
  if (modifiers & Qt::AltModifier) code |= 4;
  return code;
}

}  // namespace

PictureBox::PictureBox(QWidget* parent, QPalette::ColorRole background, bool autoRedraw)
    : QWidget(parent), background_(background) {
  // Without AutoRedraw no context exists, so hDC returns null, no surface is ever built, and
  // paintEvent fills with the background.
  if (autoRedraw) context_ = std::make_unique<platform::DrawingContext>();
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

PictureBox::~PictureBox() {
  // surface_ is destroyed before context_, so the context is cleared first and never holds a
  // destroyed bitmap.
  if (context_) context_->Select(nullptr);
}

// Drops the alpha byte, leaving 0xRRGGBB.
uint32_t PictureBox::BackgroundRgb() const { return palette().color(background_).rgb() & 0xFFFFFF; }

void PictureBox::Cls() {
  EnsureSurface();
  if (surface_) platform::FillBitmap(*surface_, BackgroundRgb());
}

platform::DrawingContext* PictureBox::hDC() {
  EnsureSurface();
  return context_.get();
}

void PictureBox::Move(float left, float top) {
  left_ = left;
  top_ = top;
  ApplyGeometry();
}

void PictureBox::Move(float left, float top, float width, float height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyGeometry();
}

void PictureBox::SetLeft(float left) { Move(left, top_); }
void PictureBox::SetTop(float top) { Move(left_, top); }
void PictureBox::SetWidth(float width) { Move(left_, top_, width, height_); }
void PictureBox::SetHeight(float height) { Move(left_, top_, width_, height); }

// A position between two pixels lands on the pixel to its left (or above):
// the box's top-left corner is floor(Left), floor(Top) on the parent's grid.
void PictureBox::ApplyGeometry() {
  // Left 2.5 gives x 2 and Left -0.5 gives x -1; width 308.5 rounds to 309, and a negative size
  // clamps to 0.
  const int x = static_cast<int>(std::floor(left_));
  const int y = static_cast<int>(std::floor(top_));
  const int w = std::max(0, static_cast<int>(std::lround(width_)));
  const int h = std::max(0, static_cast<int>(std::lround(height_)));
  // Only a change of pixel size marks the surface stale; a plain move keeps it.
  if (w != width() || h != height()) surfaceStale_ = true;
  setGeometry(x, y, w, h);
}

void PictureBox::EnsureSurface() {
  if (!context_ || !surfaceStale_) return;
  surfaceStale_ = false;
  // The old surface is kept to copy from: the overlapping top-left rows, 3 bytes a pixel, while
  // new area stays background. If Create fails, surface_ is null and the context is selected onto
  // null.
  std::unique_ptr<platform::Bitmap> old = std::move(surface_);
  surface_ = platform::Bitmap::Create(width(), height());
  if (surface_) {
    platform::FillBitmap(*surface_, BackgroundRgb());
    if (old) {
      const int32_t rows = std::min(old->Height(), surface_->Height());
      const size_t bytes = static_cast<size_t>(std::min(old->Width(), surface_->Width())) * 3;
      for (int32_t y = 0; y < rows; ++y) std::memcpy(surface_->Row(y), old->Row(y), bytes);
    }
  }
  context_->Select(surface_.get());
}

void PictureBox::Refresh() { repaint(); }

// Only the exposed part of the surface is handed to the painter, so that a
// repaint costs what is visible, whatever the size of the picture.
void PictureBox::paintEvent(QPaintEvent* event) {
  EnsureSurface();
  QPainter painter(this);
  const QRect area = event->rect();
  if (!surface_) {
    painter.fillRect(area, palette().color(background_));
    return;
  }
  // The exposed area is clipped to the surface, and the QImage points into the surface's memory at
  // its stride: an area at x 10, y 4 starts at Row(4) plus 30 bytes.
  const QRect shown = area & QRect(0, 0, surface_->Width(), surface_->Height());
  if (shown.isEmpty()) return;
  const QImage view(surface_->Row(shown.y()) + 3 * shown.x(), shown.width(), shown.height(), surface_->Stride(),
                    QImage::Format_BGR888);
  painter.drawImage(shown.topLeft(), view);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  emit MouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()),
                 static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  emit MouseMove(ButtonCode(event->buttons()), ShiftCode(event->modifiers()),
                 static_cast<float>(at.x()), static_cast<float>(at.y()));
}
