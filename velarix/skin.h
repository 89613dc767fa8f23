// Skin detection: a raw score per pixel, then feathering.
#pragma once

#include <cstdint>

namespace velarix {

// Writes the raw skin score of rows [first, last) into their mask rows.
void ScoreRows(const uint8_t* src, int64_t stride, int32_t width, int32_t first, int32_t last,
               uint8_t* mask);

// The feathering radius for a picture: min(width, height) / 500, rounded,
// kept within 1..10.
int32_t FeatherRadius(int32_t width, int32_t height);

// round(sum / (2 * radius + 1)) for 0 <= sum <= 255 * (2 * radius + 1), in
// 16-bit arithmetic: (sum + radius) times a reciprocal scaled by 2^(16 + shift),
// keeping the high 16 bits, shifted right by `shift`.
struct RoundedMean {
  explicit RoundedMean(int32_t radius) : half(static_cast<uint16_t>(radius)) {
    const uint32_t n = 2 * static_cast<uint32_t>(radius) + 1;
    while ((uint32_t{2} << shift) < n) ++shift;  // 2^shift < n <= 2^(shift + 1)
    factor = static_cast<uint16_t>(((uint32_t{1} << (16 + shift)) + n - 1) / n);
  }
  uint8_t operator()(uint16_t sum) const {
    return static_cast<uint8_t>(((static_cast<uint32_t>(static_cast<uint16_t>(sum + half)) * factor) >> 16) >> shift);
  }
  uint16_t half;
  uint16_t factor = 0;
  uint32_t shift = 0;
};

// One box-filter pass of `radius` along each row of rows [first, last),
// edges clamped, in place.
void BoxRows(uint8_t* mask, int32_t width, int32_t first, int32_t last, int32_t radius);
// The same down each column of columns [first, last), over all rows.
void BoxColumns(uint8_t* mask, int32_t width, int32_t height, int32_t first, int32_t last,
                int32_t radius);

}  // namespace velarix
