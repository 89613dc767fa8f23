// The lookup tables of the library: the three whitening tone curves, built
// from the strength at each call, and the skin model's constant tables.
#pragma once

#include <cstdint>

namespace velarix {

// One 256-entry curve per byte of a pixel, in pixel order: blue, green, red.
struct ToneTables {
  uint8_t channel[3][256];
  bool SameForAllChannels() const;
};

// The strength is clamped to each method's range.
ToneTables ColorBalanceTables(int32_t strength);  // 15..120
ToneTables LogCurveTables(int32_t strength);      // 2..9
ToneTables WhiteMaskTables(int32_t strength);     // 25..200

// The skin model: chroma weight by (Cb, Cr) and luma gate by Y, 0..255 each,
// held as 32-bit values so that vector code can gather them.
struct SkinTables {
  uint32_t chroma[256 * 256];  // index Cb * 256 + Cr
  uint32_t luma[256];
};
// Built once, on first use; constant afterwards.
const SkinTables& Skin();

// The exact rounded weighted mean of a source byte and its table value
// under a mask byte: round((s * (255 - m) + l * m) / 255).
[[gnu::always_inline]] inline uint8_t Blend(uint32_t s, uint32_t l, uint32_t m) {
  return static_cast<uint8_t>(((s * (255 - m) + l * m + 128) * 257) >> 16);
}

// Integer full-range BT.601 luma and chroma, Cb and Cr clamped to 0..255.
[[gnu::always_inline]] inline int32_t Luma(int32_t r, int32_t g, int32_t b) { return (77 * r + 150 * g + 29 * b + 128) >> 8; }
[[gnu::always_inline]] inline int32_t ChromaBlue(int32_t r, int32_t g, int32_t b) {
  const int32_t v = ((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128;
  return v > 255 ? 255 : v;
}
[[gnu::always_inline]] inline int32_t ChromaRed(int32_t r, int32_t g, int32_t b) {
  const int32_t v = ((128 * r - 107 * g - 21 * b + 128) >> 8) + 128;
  return v > 255 ? 255 : v;
}

// The raw skin score of one pixel, before feathering.
[[gnu::always_inline]] inline uint8_t SkinScore(const SkinTables& t, uint32_t b, uint32_t g, uint32_t r) {
  const int32_t y = Luma(static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b));
  const int32_t cb = ChromaBlue(static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b));
  const int32_t cr = ChromaRed(static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b));
  const uint32_t chroma = t.chroma[cb * 256 + cr];
  const uint32_t luma = t.luma[y];
  return static_cast<uint8_t>(((chroma * luma + 128) * 257) >> 16);
}

}  // namespace velarix
