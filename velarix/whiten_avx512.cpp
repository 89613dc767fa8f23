// AVX-512 VBMI: 64 pixels (three 64-byte vectors) a step. A 256-entry table
// is looked up with two two-register byte permutes; the blend runs in
// 16-bit lanes.
#include <immintrin.h>

// GCC 12 takes the deliberately undefined pass-through operand inside
// _mm512_permutexvar_epi8 for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "velarix/kernels.h"

#define VELARIX_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace velarix {
namespace {

struct Table {
  __m512i part[4];
};

VELARIX_TARGET Table LoadTable(const uint8_t* table) {
  return {{_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64), _mm512_loadu_si512(table + 128),
           _mm512_loadu_si512(table + 192)}};
}

// Each two-register permute picks from 128 entries by an index byte's low 7 bits. The index's top
// bit then chooses the upper result, so byte 200 takes entry 72 of the second pair, which is table
// entry 200.
VELARIX_TARGET inline __m512i Lookup(__m512i v, const Table& t) {
  const __m512i low = _mm512_permutex2var_epi8(t.part[0], v, t.part[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.part[2], v, t.part[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// The same 16-bit blend as the AVX2 kernel, matching Blend; unpack and pack stay within 128-bit
// lanes, so byte order is kept.
VELARIX_TARGET inline __m512i BlendBytes(__m512i s, __m512i l, __m512i m) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i c255 = _mm512_set1_epi16(255);
  const __m512i c128 = _mm512_set1_epi16(128);
  const __m512i c257 = _mm512_set1_epi16(257);
  auto half = [&](__m512i s16, __m512i l16, __m512i m16) VELARIX_TARGET {
    const __m512i t = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(s16, _mm512_sub_epi16(c255, m16)), _mm512_mullo_epi16(l16, m16)),
        c128);
    return _mm512_mulhi_epu16(t, c257);
  };
  const __m512i low = half(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(l, zero),
                           _mm512_unpacklo_epi8(m, zero));
  const __m512i high = half(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(l, zero),
                            _mm512_unpackhi_epi8(m, zero));
  return _mm512_packus_epi16(low, high);
}

}  // namespace

VELARIX_TARGET void WhitenRowsAvx512Vbmi(const uint8_t* src, uint8_t* dst, const uint8_t* mask,
                                         int32_t width, int32_t rows, int64_t stride,
                                         const ToneTables& tables) {
  const Table blue = LoadTable(tables.channel[0]);
  const Table green = LoadTable(tables.channel[1]);
  const Table red = LoadTable(tables.channel[2]);
  // True for tables built from one repeated curve, such as the log-curve and white-mask ones. Then
  // the blue lookup serves every byte, and two lookups and two blends per vector are skipped.
  const bool oneTable = tables.SameForAllChannels();

  // For byte i of vector k in a 64-pixel block: the mask byte it takes, and
  // which channel it is.
  __m512i spread[3];
  __mmask64 isGreen[3] = {0, 0, 0};
  __mmask64 isRed[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    alignas(64) uint8_t index[64];
    for (int i = 0; i < 64; ++i) {
      // Byte 64k+i belongs to pixel (64k+i)/3 of the block and channel (64k+i)%3. For example, k =
      // 1, i = 0 is byte 64, pixel 21, green. The largest index, 63, stays within the 64 mask
      // bytes.
      const int byte = 64 * k + i;
      index[i] = static_cast<uint8_t>(byte / 3);
      if (byte % 3 == 1) isGreen[k] |= __mmask64{1} << i;
      if (byte % 3 == 2) isRed[k] |= __mmask64{1} << i;
    }
    spread[k] = _mm512_load_si512(index);
  }
  const __m512i all = _mm512_set1_epi8(static_cast<char>(0xFF));

  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + y * stride;
    uint8_t* d = dst + y * stride;
    const uint8_t* m = mask + static_cast<int64_t>(y) * width;
    int32_t x = 0;
    for (; x + 64 <= width; x += 64) {
      const __m512i mv = _mm512_loadu_si512(m + x);
      const uint8_t* sp = s + 3 * x;
      uint8_t* dp = d + 3 * x;
      // With no mask bit set, the 192 bytes are copied unchanged.
      const bool none = _mm512_test_epi8_mask(mv, mv) == 0;
      if (none) {
        for (int k = 0; k < 3; ++k) _mm512_storeu_si512(dp + 64 * k, _mm512_loadu_si512(sp + 64 * k));
        continue;
      }
      // When every mask byte is 255, the looked-up values are stored without blending.
      const bool full = _mm512_cmpneq_epi8_mask(mv, all) == 0;
      for (int k = 0; k < 3; ++k) {
        const __m512i sv = _mm512_loadu_si512(sp + 64 * k);
        __m512i lv = Lookup(sv, blue);
        if (!oneTable) {
          lv = _mm512_mask_blend_epi8(isGreen[k], lv, Lookup(sv, green));
          lv = _mm512_mask_blend_epi8(isRed[k], lv, Lookup(sv, red));
        }
        // The permute copies each pixel's mask byte to its three channel bytes.
        const __m512i out = full ? lv : BlendBytes(sv, lv, _mm512_permutexvar_epi8(spread[k], mv));
        _mm512_storeu_si512(dp + 64 * k, out);
      }
    }
    // Pixels from the end of the last full 64-pixel block on are done in plain code.
    WhitenPixelsScalar(s, d, m, x, width, tables);
  }
}

}  // namespace velarix
