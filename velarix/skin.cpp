#include "velarix/skin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "velarix/tables.h"

namespace velarix {

void ScoreRows(const uint8_t* src, int64_t stride, int32_t width, int32_t first, int32_t last,
               uint8_t* mask) {
  const SkinTables& tables = Skin();
  for (int32_t y = first; y < last; ++y) {
    const uint8_t* s = src + y * stride;
    uint8_t* m = mask + static_cast<int64_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) m[x] = SkinScore(tables, s[3 * x], s[3 * x + 1], s[3 * x + 2]);
  }
}

int32_t FeatherRadius(int32_t width, int32_t height) {
  return std::clamp((std::min(width, height) + 250) / 500, 1, 10);
}

void BoxRows(uint8_t* mask, int32_t width, int32_t first, int32_t last, int32_t radius) {
  const RoundedMean mean(radius);
  std::vector<uint8_t> row(static_cast<size_t>(width));
  const int32_t end = width - 1;
  for (int32_t y = first; y < last; ++y) {
    uint8_t* m = mask + static_cast<int64_t>(y) * width;
    std::memcpy(row.data(), m, row.size());
    uint32_t sum = 0;
    for (int32_t k = -radius; k <= radius; ++k) sum += row[static_cast<size_t>(std::clamp(k, 0, end))];
    for (int32_t x = 0; x < width; ++x) {
      m[x] = mean(sum);
      sum += row[static_cast<size_t>(std::min(x + radius + 1, end))];
      sum -= row[static_cast<size_t>(std::max(x - radius, 0))];
    }
  }
}

void BoxColumns(uint8_t* mask, int32_t width, int32_t height, int32_t first, int32_t last,
                int32_t radius) {
  const RoundedMean mean(radius);
  const size_t n = static_cast<size_t>(last - first);
  if (n == 0) return;
  auto rowAt = [&](int32_t y) { return mask + static_cast<int64_t>(y) * width + first; };
  // The original values of the rows already written, `ring` rows deep.
  const int32_t ring = 2 * radius + 2;
  std::vector<uint8_t> saved(static_cast<size_t>(ring) * n);
  std::vector<uint32_t> sum(n, 0);
  const int32_t end = height - 1;
  for (int32_t k = -radius; k <= radius; ++k) {
    const uint8_t* r = rowAt(std::clamp(k, 0, end));
    for (size_t x = 0; x < n; ++x) sum[x] += r[x];
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = rowAt(y);
    uint8_t* keep = saved.data() + static_cast<size_t>(y % ring) * n;
    std::memcpy(keep, out, n);
    for (size_t x = 0; x < n; ++x) out[x] = mean(sum[x]);
    const int32_t enter = std::min(y + radius + 1, end);
    const int32_t leave = std::max(y - radius, 0);
    const uint8_t* in = enter <= y ? saved.data() + static_cast<size_t>(enter % ring) * n : rowAt(enter);
    const uint8_t* out_of = saved.data() + static_cast<size_t>(leave % ring) * n;
    for (size_t x = 0; x < n; ++x) sum[x] = sum[x] + in[x] - out_of[x];
  }
}

}  // namespace velarix
