/*
 * Keeps every call in file-scope state that RecorderCalls reads back: a running count and a copy
 * of the latest arguments. The count goes up with each call and is never reset. Record captures
 * the arguments first. GetSkinRawArea then fills the mask with kDetected. Each whitening entry
 * point goes through Whiten, which copies the source rows into the result and returns 0.
 */
#include "tests/recorder_library.h"

#include <cstring>

namespace {

// Total calls to any entry point since the library was loaded, shared by all of them.
int32_t calls = 0;
RecordedCall last{};

void Record(const char* function, const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
            int32_t height, int32_t stride, int32_t strength) {
  ++calls;
  // Clears the previous record so the name and count fields do not carry over from an earlier
  // call.
  last = RecordedCall{};
  // Copies at most 39 bytes into the zeroed 40-byte field, so the stored name always ends in a
  // zero byte.
  std::strncpy(last.function, function, sizeof last.function - 1);
  last.src = src, last.dst = dst, last.mask = mask;
  last.width = width, last.height = height, last.stride = stride, last.strength = strength;
  // Reads width × height mask bytes as one packed block, with no stride. So mask must be non-null
  // and at least that long. This runs before GetSkinRawArea's memset, so the count reflects the
  // mask as the caller passed it.
  for (int64_t i = 0; i < int64_t{width} * height; ++i) last.maskBytesAt255 += mask[i] == 255;
}

int32_t Whiten(const char* function, const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
               int32_t height, int32_t stride, int32_t strength) {
  Record(function, src, dst, mask, width, height, stride, strength);
  // Copies 3 × width bytes per row at stride offsets: a 5-pixel row with stride 16 copies 15 bytes
  // and leaves the padding byte of dst unchanged.
  for (int32_t y = 0; y < height; ++y) std::memcpy(dst + int64_t{y} * stride, src + int64_t{y} * stride, 3 * size_t(width));
  return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t RecorderCalls(RecordedCall* out) {
  // A null out pointer still returns the count.
  if (out) *out = last;
  return calls;
}

__attribute__((visibility("default"))) int32_t GetSkinRawArea(const uint8_t* src, int32_t width, int32_t height,
                                                              int32_t stride, uint8_t* mask) {
  Record("GetSkinRawArea", src, nullptr, mask, width, height, stride, 0);
  // The record is taken first, so maskBytesAt255 describes the caller's mask, not this fill.
  std::memset(mask, kDetected, size_t(width) * size_t(height));
  return 0;
}

__attribute__((visibility("default"))) int32_t SkinWhiteningUseColorBalance(const uint8_t* src, uint8_t* dst,
                                                                            const uint8_t* mask, int32_t w,
                                                                            int32_t h, int32_t stride, int32_t s) {
  return Whiten("SkinWhiteningUseColorBalance", src, dst, mask, w, h, stride, s);
}

__attribute__((visibility("default"))) int32_t SkinWhiteningUseLogCurve(const uint8_t* src, uint8_t* dst,
                                                                        const uint8_t* mask, int32_t w, int32_t h,
                                                                        int32_t stride, int32_t s) {
  return Whiten("SkinWhiteningUseLogCurve", src, dst, mask, w, h, stride, s);
}

#ifndef WITHOUT_WHITE_MASK
// This entry point is built only when WITHOUT_WHITE_MASK is undefined, so a build may lack the
// symbol.
__attribute__((visibility("default"))) int32_t SkinWhiteningUseWhiteMask(const uint8_t* src, uint8_t* dst,
                                                                         const uint8_t* mask, int32_t w, int32_t h,
                                                                         int32_t stride, int32_t s) {
  return Whiten("SkinWhiteningUseWhiteMask", src, dst, mask, w, h, stride, s);
}
#endif

}  // extern "C"
