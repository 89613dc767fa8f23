/*
 * Whitens pixels one at a time. It handles whole rows on the scalar path and, through
 * WhitenPixelsScalar, each row's leftover pixels after the vector kernels' full blocks.
 */
#include <cstring>

#include "velarix/kernels.h"

namespace velarix {

void WhitenPixelsScalar(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t first,
                        int32_t width, const ToneTables& tables) {
  const uint8_t* blue = tables.channel[0];
  const uint8_t* green = tables.channel[1];
  const uint8_t* red = tables.channel[2];
  for (int32_t x = first; x < width; ++x) {
    const uint32_t m = mask[x];
    const uint8_t* s = src + 3 * x;
    uint8_t* d = dst + 3 * x;
    // Under Blend's rounding, mask 0 gives exactly the source and mask 255 exactly the table
    // value, so both skip the multiplies.
    if (m == 0) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    } else if (m == 255) {
      d[0] = blue[s[0]];
      d[1] = green[s[1]];
      d[2] = red[s[2]];
    } else {
      d[0] = Blend(s[0], blue[s[0]], m);
      d[1] = Blend(s[1], green[s[1]], m);
      d[2] = Blend(s[2], red[s[2]], m);
    }
  }
}

void WhitenRowsScalar(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                      int32_t rows, int64_t stride, const ToneTables& tables) {
  // Pixel rows step by stride, mask rows by width.
  for (int32_t y = 0; y < rows; ++y)
    WhitenPixelsScalar(src + y * stride, dst + y * stride, mask + static_cast<int64_t>(y) * width, 0,
                       width, tables);
}

}  // namespace velarix
