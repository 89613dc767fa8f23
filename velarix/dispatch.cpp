/*
 * Chooses among the scalar, AVX2 and AVX-512 VBMI whitening kernels and forwards work to one.
 * Supported asks the running processor for each path's instruction-set features. Fastest ranks the
 * paths widest first and keeps the first supported one in a function-local static set on its first
 * call. WhitenRows hands its arguments unchanged to the given path's kernel.
 */
#include "velarix/kernels.h"

namespace velarix {

bool Supported(Path path) {
  switch (path) {
    case Path::kScalar:
      return true;
    case Path::kAvx2:
      return __builtin_cpu_supports("avx2");
    case Path::kAvx512Vbmi:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

Path Fastest() {
  static const Path fastest = Supported(Path::kAvx512Vbmi) ? Path::kAvx512Vbmi
                              : Supported(Path::kAvx2)     ? Path::kAvx2
                                                           : Path::kScalar;
  return fastest;
}

void WhitenRows(Path path, const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                int32_t rows, int64_t stride, const ToneTables& tables) {
  switch (path) {
    case Path::kAvx512Vbmi:
      return WhitenRowsAvx512Vbmi(src, dst, mask, width, rows, stride, tables);
    case Path::kAvx2:
      return WhitenRowsAvx2(src, dst, mask, width, rows, stride, tables);
    case Path::kScalar:
      return WhitenRowsScalar(src, dst, mask, width, rows, stride, tables);
  }
}

}  // namespace velarix
