/*
 * Derives twips per pixel from the primary screen's logical dots per inch.
 */
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {
namespace {

float TwipsPerPixel(bool horizontal) {
  // qobject_cast yields null without a QGuiApplication, so primaryScreen is only asked for in a
  // GUI process.
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  const double dpi = !screen ? 96 : horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  // Uses 1440 twips per inch: 96 dpi gives 15, and a non-positive dpi also gives 15.
  return dpi > 0 ? static_cast<float>(1440 / dpi) : 15.0f;
}

}  // namespace

float ScreenTwipsPerPixelX() { return TwipsPerPixel(true); }
float ScreenTwipsPerPixelY() { return TwipsPerPixel(false); }

}  // namespace platform
