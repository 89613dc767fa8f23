/*
 * Formats a fixed-point millisecond count as text with the caller's decimal separator.
 */
#include "window/elapsed_text.h"

QString MillisecondsText(int64_t value, const QString& decimalPoint) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  QString text = value < 0 ? QStringLiteral("-") : QString();
  text += QString::number(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction == 0) return text;
  int digits = 4;
  // Strips trailing zeros and counts the digits kept: 480 becomes 48 with 3 digits, padded to
  // "048".
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  return text + decimalPoint + QStringLiteral("%1").arg(fraction, digits, 10, QLatin1Char('0'));
}
