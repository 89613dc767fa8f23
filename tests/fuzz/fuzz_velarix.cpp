// The four library functions on arbitrary pictures, masks, geometries and
// strengths, checked against their contract on every input. The buffers
// are exactly as large as the contract allows, so the sanitizer catches any
// read or write outside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "velarix/kernels.h"
#include "velarix/velarix.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<int32_t>(v);
  }
  void Fill(std::vector<uint8_t>& out) {
    for (uint8_t& b : out) b = size ? data[(at++) % size] : 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const int32_t width = 1 + (in.Byte() << 8 | in.Byte()) % 300;
  const int32_t height = 1 + in.Byte() % 64;
  const int32_t stride = ((3 * width + 3) & ~3) + in.Byte() % 8;
  const int method = in.Byte() % 3;
  const int32_t strength = in.Int();
  // The last row ends at its last pixel: no padding after it.
  const size_t bytes = static_cast<size_t>(stride) * (height - 1) + 3 * static_cast<size_t>(width);
  std::vector<uint8_t> src(bytes), mask(static_cast<size_t>(width) * height), dst(bytes), again(bytes);
  in.Fill(src);
  in.Fill(mask);
  const std::vector<uint8_t> source = src;

  // The mask is written whole, whatever it held.
  std::vector<uint8_t> skinA(mask.size(), 0xAA), skinB(mask.size(), 0x55);
  Check(GetSkinRawArea(src.data(), width, height, stride, skinA.data()) == 0);
  Check(GetSkinRawArea(src.data(), width, height, stride, skinB.data()) == 0);
  Check(skinA == skinB);
  Check(src == source);

  using Whitening = int32_t (*)(const uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t);
  const Whitening functions[] = {SkinWhiteningUseColorBalance, SkinWhiteningUseLogCurve, SkinWhiteningUseWhiteMask};
  velarix::ToneTables (*tables[])(int32_t) = {velarix::ColorBalanceTables, velarix::LogCurveTables,
                                              velarix::WhiteMaskTables};
  std::memset(dst.data(), 0x00, dst.size());
  std::memset(again.data(), 0xFF, again.size());
  Check(functions[method](src.data(), dst.data(), mask.data(), width, height, stride, strength) == 0);
  Check(functions[method](src.data(), again.data(), mask.data(), width, height, stride, strength) == 0);
  Check(src == source);
  std::vector<uint8_t> expected(bytes, 0x00);
  velarix::WhitenRowsScalar(src.data(), expected.data(), mask.data(), width, height, stride, tables[method](strength));
  for (int32_t y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * stride;
    // The result depends on the inputs alone, and the padding is never written.
    Check(std::memcmp(&dst[row], &again[row], 3 * static_cast<size_t>(width)) == 0);
    Check(std::memcmp(&dst[row], &expected[row], 3 * static_cast<size_t>(width)) == 0);
    for (size_t i = row + 3 * static_cast<size_t>(width); i < std::min(bytes, row + stride); ++i)
      Check(dst[i] == 0x00 && again[i] == 0xFF);
    for (int32_t x = 0; x < width; ++x)
      if (mask[static_cast<size_t>(y) * width + x] == 0) Check(std::memcmp(&dst[row + 3 * x], &src[row + 3 * x], 3) == 0);
  }
  return 0;
}
