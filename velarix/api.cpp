// The library's four entry points: argument checks, then the work split
// over the cores.
#include <algorithm>

#include "velarix/kernels.h"
#include "velarix/parallel.h"
#include "velarix/skin.h"
#include "velarix/tables.h"
#include "velarix/velarix.h"

namespace {

constexpr int32_t kRefused = -1;

// Shared check: three non-null pointers, positive sizes, and a stride of at least 3 bytes per
// pixel, computed in 64 bits so that 3·width cannot overflow; a negative stride fails.
bool Acceptable(const void* a, const void* b, const void* c, int32_t width, int32_t height, int32_t stride) {
  return a && b && c && width > 0 && height > 0 && int64_t{stride} >= int64_t{3} * width;
}

int32_t Whiten(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width, int32_t height,
               int32_t stride, const velarix::ToneTables& tables) {
  // The path is chosen once per call, so every row chunk runs the same kernel.
  const velarix::Path path = velarix::Fastest();
  velarix::ParallelFor(height, int64_t{7} * width * height, [&](int32_t first, int32_t last) {
    // Each chunk starts first rows in: stride bytes per row for the pictures but width bytes for
    // the packed mask, with the offsets in 64 bits.
    velarix::WhitenRows(path, src + int64_t{first} * stride, dst + int64_t{first} * stride,
                        mask + int64_t{first} * width, width, last - first, stride, tables);
  });
  return 0;
}

}  // namespace

extern "C" {

int32_t GetSkinRawArea(const uint8_t* src, int32_t width, int32_t height, int32_t stride, uint8_t* mask) {
  // There is no dst here, so mask fills both output slots of the check.
  if (!Acceptable(src, mask, mask, width, height, stride)) return kRefused;
  const int64_t work = int64_t{4} * width * height;
  velarix::ParallelFor(height, work, [&](int32_t first, int32_t last) {
    velarix::ScoreRows(src, stride, width, first, last, mask);
  });
  const int32_t radius = velarix::FeatherRadius(width, height);
  // Two passes, each a box along the rows then along the columns; columns are split by width, rows
  // by height.
  for (int pass = 0; pass < 2; ++pass) {
    velarix::ParallelFor(height, work, [&](int32_t first, int32_t last) {
      velarix::BoxRows(mask, width, first, last, radius);
    });
    velarix::ParallelFor(width, work, [&](int32_t first, int32_t last) {
      velarix::BoxColumns(mask, width, height, first, last, radius);
    });
  }
  return 0;
}

int32_t SkinWhiteningUseColorBalance(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                                     int32_t height, int32_t stride, int32_t strength) {
  if (!Acceptable(src, dst, mask, width, height, stride)) return kRefused;
  // The table builders clamp strength to the method's range, so any strength value is accepted
  // here.
  return Whiten(src, dst, mask, width, height, stride, velarix::ColorBalanceTables(strength));
}

int32_t SkinWhiteningUseLogCurve(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                                 int32_t height, int32_t stride, int32_t strength) {
  if (!Acceptable(src, dst, mask, width, height, stride)) return kRefused;
  return Whiten(src, dst, mask, width, height, stride, velarix::LogCurveTables(strength));
}

int32_t SkinWhiteningUseWhiteMask(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                                  int32_t height, int32_t stride, int32_t strength) {
  if (!Acceptable(src, dst, mask, width, height, stride)) return kRefused;
  return Whiten(src, dst, mask, width, height, stride, velarix::WhiteMaskTables(strength));
}

}  // extern "C"
