#include "velarix/skin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "velarix/tables.h"

namespace velarix {

int32_t FeatherRadius(int32_t width, int32_t height) {
  return std::clamp((std::min(width, height) + 250) / 500, 1, 10);
}

// The box passes are plain loops that the compiler vectorises; each is
// built for AVX-512, AVX2 and the baseline, chosen when the library loads.
#define VELARIX_CLONES __attribute__((target_clones("arch=icelake-server", "avx2", "default")))

namespace {

[[gnu::always_inline]] inline void ScoreRow(const uint8_t* __restrict src, uint8_t* __restrict mask,
                                            const uint32_t* __restrict chroma, const uint32_t* __restrict luma,
                                            int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const int32_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
    const uint32_t c = chroma[ChromaBlue(r, g, b) * 256 + ChromaRed(r, g, b)];
    const uint32_t l = luma[Luma(r, g, b)];
    mask[x] = static_cast<uint8_t>(((c * l + 128) * 257) >> 16);
  }
}

}  // namespace

// The same score as SkinScore(), in a loop the compiler turns into gathers.
VELARIX_CLONES void ScoreRows(const uint8_t* src, int64_t stride, int32_t width, int32_t first,
                              int32_t last, uint8_t* mask) {
  const SkinTables& tables = Skin();
  for (int32_t y = first; y < last; ++y)
    ScoreRow(src + y * stride, mask + static_cast<int64_t>(y) * width, tables.chroma, tables.luma, width);
}

// Along a row: the row, extended by `radius` copies of its end pixels, is
// summed into running totals kept modulo 2^16; a window's sum is then the
// difference of two totals, exact because it never reaches 2^16.
VELARIX_CLONES void BoxRows(uint8_t* mask, int32_t width, int32_t first, int32_t last, int32_t radius) {
  const RoundedMean mean(radius);
  const size_t n = static_cast<size_t>(width);
  const size_t r = static_cast<size_t>(radius);
  std::vector<uint16_t> totals(n + 2 * r + 1);
  for (int32_t y = first; y < last; ++y) {
    uint8_t* m = mask + static_cast<int64_t>(y) * width;
    uint16_t total = 0;
    totals[0] = 0;
    for (size_t i = 0; i < r; ++i) totals[i + 1] = total = static_cast<uint16_t>(total + m[0]);
    for (size_t x = 0; x < n; ++x) totals[r + x + 1] = total = static_cast<uint16_t>(total + m[x]);
    for (size_t i = 0; i < r; ++i) totals[r + n + i + 1] = total = static_cast<uint16_t>(total + m[n - 1]);
    const uint16_t* lead = totals.data() + 2 * r + 1;
    const uint16_t* trail = totals.data();
    for (size_t x = 0; x < n; ++x) m[x] = mean(static_cast<uint16_t>(lead[x] - trail[x]));
  }
}

// Down the columns: one running sum per column, moved a row at a time. The
// rows already overwritten are kept, as they were, in a small ring.
VELARIX_CLONES void BoxColumns(uint8_t* mask, int32_t width, int32_t height, int32_t first, int32_t last,
                               int32_t radius) {
  const RoundedMean mean(radius);
  const size_t n = static_cast<size_t>(last - first);
  if (n == 0) return;
  auto rowAt = [&](int32_t y) { return mask + static_cast<int64_t>(y) * width + first; };
  const int32_t ring = 2 * radius + 2;
  std::vector<uint8_t> saved(static_cast<size_t>(ring) * n);
  std::vector<uint16_t> sum(n, 0);
  const int32_t end = height - 1;
  for (int32_t k = -radius; k <= radius; ++k) {
    const uint8_t* r = rowAt(std::clamp(k, 0, end));
    for (size_t x = 0; x < n; ++x) sum[x] = static_cast<uint16_t>(sum[x] + r[x]);
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = rowAt(y);
    uint8_t* keep = saved.data() + static_cast<size_t>(y % ring) * n;
    std::memcpy(keep, out, n);
    uint16_t* s = sum.data();
    for (size_t x = 0; x < n; ++x) out[x] = mean(s[x]);
    const int32_t enter = std::min(y + radius + 1, end);
    const int32_t leave = std::max(y - radius, 0);
    const uint8_t* in = enter <= y ? saved.data() + static_cast<size_t>(enter % ring) * n : rowAt(enter);
    const uint8_t* out_of = saved.data() + static_cast<size_t>(leave % ring) * n;
    for (size_t x = 0; x < n; ++x) s[x] = static_cast<uint16_t>(s[x] + in[x] - out_of[x]);
  }
}

}  // namespace velarix
