// AVX2: 32 pixels (three 32-byte vectors) a step. AVX2 has no byte lookup
// over 256 entries, so the table values and the spread mask are gathered
// in plain code into a small block; the blend runs in 16-bit lanes.
#include <immintrin.h>

#include <cstring>

#include "velarix/kernels.h"

#define VELARIX_TARGET __attribute__((target("avx2")))

namespace velarix {
namespace {

// Same rounding as Blend. Bytes widen to 16-bit lanes, and s * (255 - m) + l * m + 128 stays at
// most 65153, so the low 16 bits of each product are exact. The high half of t * 257 then gives
// the >> 16.
VELARIX_TARGET inline __m256i BlendBytes(__m256i s, __m256i l, __m256i m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c255 = _mm256_set1_epi16(255);
  const __m256i c128 = _mm256_set1_epi16(128);
  const __m256i c257 = _mm256_set1_epi16(257);
  auto half = [&](__m256i s16, __m256i l16, __m256i m16) VELARIX_TARGET {
    const __m256i t = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(s16, _mm256_sub_epi16(c255, m16)), _mm256_mullo_epi16(l16, m16)),
        c128);
    return _mm256_mulhi_epu16(t, c257);
  };
  const __m256i low = half(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(l, zero),
                           _mm256_unpacklo_epi8(m, zero));
  const __m256i high = half(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(l, zero),
                            _mm256_unpackhi_epi8(m, zero));
  // Unpack and pack both work within each 128-bit half, so the packed bytes return in source
  // order.
  return _mm256_packus_epi16(low, high);
}

}  // namespace

VELARIX_TARGET void WhitenRowsAvx2(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                                   int32_t rows, int64_t stride, const ToneTables& tables) {
  const uint8_t* blue = tables.channel[0];
  const uint8_t* green = tables.channel[1];
  const uint8_t* red = tables.channel[2];
  const __m256i all = _mm256_set1_epi8(static_cast<char>(0xFF));
  // 96 bytes hold one 32-pixel block's three channels; 32-byte alignment allows aligned loads at
  // offsets 0, 32 and 64.
  alignas(32) uint8_t looked[96];
  alignas(32) uint8_t spread[96];

  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + y * stride;
    uint8_t* d = dst + y * stride;
    const uint8_t* m = mask + static_cast<int64_t>(y) * width;
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
      const __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + x));
      const uint8_t* sp = s + 3 * x;
      uint8_t* dp = d + 3 * x;
      // All 32 mask bytes are zero, so the block is a plain copy.
      if (_mm256_testz_si256(mv, mv)) {
        std::memcpy(dp, sp, 96);
        continue;
      }
      // All 32 mask bytes are 255, so the table values are the result; they go straight into dst
      // and the blend is skipped.
      const bool full = _mm256_movemask_epi8(_mm256_cmpeq_epi8(mv, all)) == -1;
      uint8_t* out = full ? dp : looked;
      for (int i = 0; i < 32; ++i) {
        out[3 * i] = blue[sp[3 * i]];
        out[3 * i + 1] = green[sp[3 * i + 1]];
        out[3 * i + 2] = red[sp[3 * i + 2]];
      }
      if (full) continue;
      // Each pixel's mask byte is repeated for its blue, green and red bytes, to line up with the
      // interleaved pixel bytes.
      for (int i = 0; i < 32; ++i) spread[3 * i] = spread[3 * i + 1] = spread[3 * i + 2] = m[x + i];
      for (int k = 0; k < 3; ++k) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp + 32 * k));
        const __m256i lv = _mm256_load_si256(reinterpret_cast<const __m256i*>(looked + 32 * k));
        const __m256i mk = _mm256_load_si256(reinterpret_cast<const __m256i*>(spread + 32 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 32 * k), BlendBytes(sv, lv, mk));
      }
    }
    // Finishes the fewer than 32 pixels left in the row, or the whole row when width is below 32.
    WhitenPixelsScalar(s, d, m, x, width, tables);
  }
}

}  // namespace velarix
