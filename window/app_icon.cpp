/*
 * Paints the tool's icon with QPainter into transparent square pixmaps, one per size, and gathers
 * them into one QIcon; every length is a fraction of the side, so each size draws the same shape.
 */
#include "window/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Draw(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2b, 0x5d, 0x8c));
  painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

  // The face oval is split down its middle: each half is a pie from the centre, the left sweeping
  // 90 to 270 degrees, the right 270 to 450.
  const QRectF face(s * 0.2, s * 0.14, s * 0.6, s * 0.72);
  QPainterPath left;
  left.moveTo(face.center());
  left.arcTo(face, 90, 180);
  left.closeSubpath();
  QPainterPath right;
  right.moveTo(face.center());
  right.arcTo(face, 270, 180);
  right.closeSubpath();
  painter.setBrush(QColor(0xc6, 0x8e, 0x6b));
  painter.drawPath(left);
  painter.setBrush(QColor(0xf6, 0xdc, 0xcb));
  painter.drawPath(right);

  // Eyes are left out below 32 pixels, so the 16-pixel icon shows only the two halves.
  if (size >= 32) {
    painter.setBrush(QColor(0x3a, 0x2a, 0x22));
    const qreal eye = s * 0.07;
    painter.drawEllipse(QPointF(s * 0.38, s * 0.42), eye, eye);
    painter.drawEllipse(QPointF(s * 0.62, s * 0.42), eye, eye);
  }
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int size : {48, 32, 16}) icon.addPixmap(Draw(size));
  return icon;
}
