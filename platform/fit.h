#pragma once

#include <cstdint>

namespace platform {

// Where, and at what size, a picture is drawn in a box: unscaled when it
// fits, else scaled down keeping its aspect ratio until it touches the box
// on one side; centred in both cases. Equal ratios bind the height. A
// scaled side is S(side * ratio + 0.5), rounded ties-to-even into 16 bits
// (Overflow outside), which makes a fraction go up and an odd integer n
// become n + 1.
void FitToBox(int32_t SourceWidth, int32_t SourceHeight, int32_t BoxWidth, int32_t BoxHeight,
              int32_t& FitX, int32_t& FitY, int32_t& FitWidth, int32_t& FitHeight);

}  // namespace platform
