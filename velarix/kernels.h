// The whitening kernels, one per instruction set, and the choice among them.
#pragma once

#include <cstdint>

#include "velarix/tables.h"

namespace velarix {

enum class Path { kScalar, kAvx2, kAvx512Vbmi };

// Whether this processor runs `path`.
bool Supported(Path path);
// The fastest path this processor runs; decided once.
Path Fastest();

// Whitens `rows` rows of `width` pixels: dst = Blend(src, table(src), mask).
// Pixel rows are `stride` bytes apart, mask rows `width` bytes apart. Writes
// exactly 3 * width bytes of each destination row.
void WhitenRows(Path path, const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                int32_t rows, int64_t stride, const ToneTables& tables);

void WhitenRowsScalar(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                      int32_t rows, int64_t stride, const ToneTables& tables);
void WhitenRowsAvx2(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                    int32_t rows, int64_t stride, const ToneTables& tables);
void WhitenRowsAvx512Vbmi(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                          int32_t rows, int64_t stride, const ToneTables& tables);

// One row's pixels from `first` on, in plain code: the tail of the wide kernels.
void WhitenPixelsScalar(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t first,
                        int32_t width, const ToneTables& tables);

}  // namespace velarix
