// Whitening libraries with one deliberate fault each, for the checker's
// tests: FAULT_OVERRUN writes one byte past the last row, FAULT_SOURCE
// changes a source byte, FAULT_MASK_HOLE leaves the last mask byte unwritten.
#include <cstdint>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t GetSkinRawArea(const uint8_t*, int32_t width, int32_t height, int32_t, uint8_t* mask) {
  size_t n = static_cast<size_t>(width) * height;
#ifdef FAULT_MASK_HOLE
  --n;
#endif
  std::memset(mask, 255, n);
  return 0;
}

static int32_t Copy(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t stride) {
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(dst + int64_t{y} * stride, src + int64_t{y} * stride, 3 * static_cast<size_t>(width));
#ifdef FAULT_OVERRUN
  dst[int64_t{height - 1} * stride + 3 * width] = 1;
#endif
#ifdef FAULT_SOURCE
  const_cast<uint8_t*>(src)[0] ^= 1;
#endif
  return 0;
}

EXPORT int32_t SkinWhiteningUseColorBalance(const uint8_t* src, uint8_t* dst, const uint8_t*, int32_t w, int32_t h,
                                            int32_t stride, int32_t) {
  return Copy(src, dst, w, h, stride);
}
EXPORT int32_t SkinWhiteningUseLogCurve(const uint8_t* src, uint8_t* dst, const uint8_t*, int32_t w, int32_t h,
                                        int32_t stride, int32_t) {
  return Copy(src, dst, w, h, stride);
}
EXPORT int32_t SkinWhiteningUseWhiteMask(const uint8_t* src, uint8_t* dst, const uint8_t*, int32_t w, int32_t h,
                                         int32_t stride, int32_t) {
  return Copy(src, dst, w, h, stride);
}
