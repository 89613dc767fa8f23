/*
 * Computes where a picture sits centred in a box, scaled down by the tighter of the two
 * box-to-source ratios when it overflows either side.
 */
#include "platform/fit.h"

#include <limits>

#include "platform/rounding.h"

namespace platform {
namespace {

// A zero side gives infinity, so that axis never binds.
double Ratio(int32_t box, int32_t side) {
  return side == 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(box) / side;
}

int32_t Scaled(int32_t side, double ratio) {
  const double product = static_cast<double>(side) * ratio;
  const double sum = product + 0.5;
  // Example: 150.2 + 0.5 rounds to 151, 150 + 0.5 rounds to 150, and 151 + 0.5 rounds to 152.
  return RoundToInt16(sum);
}

}  // namespace

void FitToBox(int32_t SourceWidth, int32_t SourceHeight, int32_t BoxWidth, int32_t BoxHeight,
              int32_t& FitX, int32_t& FitY, int32_t& FitWidth, int32_t& FitHeight) {
  if (SourceWidth <= BoxWidth && SourceHeight <= BoxHeight) {
    FitWidth = SourceWidth;
    FitHeight = SourceHeight;
  } else {
    const double rx = Ratio(BoxWidth, SourceWidth);
    const double ry = Ratio(BoxHeight, SourceHeight);
    if (rx < ry) {
      FitWidth = BoxWidth;
      FitHeight = Scaled(SourceHeight, rx);
    } else {
      FitHeight = BoxHeight;
      FitWidth = Scaled(SourceWidth, ry);
    }
  }
  // Integer division truncates toward zero: a box of 100 with a fit of 33 gives an offset of 33.
  FitX = (BoxWidth - FitWidth) / 2;
  FitY = (BoxHeight - FitHeight) / 2;
}

}  // namespace platform
