// The four library functions against their contract, and every code path
// of the whitening kernels against the plain one.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "platform/guarded_memory.h"
#include "velarix/kernels.h"
#include "velarix/skin.h"
#include "velarix/tables.h"
#include "velarix/velarix.h"

namespace {

using velarix::Path;
using Whitening = int32_t (*)(const uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t);

// Pairs one public entry point with the table builder it uses and the strength range the tests
// sweep, so a test can run the library function and also rebuild its tables for the kernels.
struct Method {
  const char* name;
  Whitening function;
  velarix::ToneTables (*tables)(int32_t);
  int32_t low, high;
};
const Method kMethods[] = {
    {"colour balance", SkinWhiteningUseColorBalance, velarix::ColorBalanceTables, 15, 120},
    {"log curve", SkinWhiteningUseLogCurve, velarix::LogCurveTables, 2, 9},
    {"white mask", SkinWhiteningUseWhiteMask, velarix::WhiteMaskTables, 25, 200},
};

// Tiny widths, and widths just below, at and above 64 and 128, so that a row's 3·w bytes fall both
// on and off block-sized boundaries; width 1 gives one pixel per row.
const int32_t kAwkwardWidths[] = {1, 2, 3, 5, 63, 64, 65, 127, 129, 200};

using Guarded = platform::GuardedMemory;

void Fill(const Guarded& block, uint8_t v) { std::memset(block.data(), v, block.size()); }

// Uniform bytes from the caller's generator; each test seeds its own, so every failure repeats on
// a rerun.
void Randomise(uint8_t* p, size_t n, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(byte(rng));
}

// A mask with runs of 0 and 255 long enough for the wide kernels' shortcuts,
// and stretches of arbitrary values.
void RandomMask(uint8_t* p, size_t n, std::mt19937& rng) {
  // kind 0 makes a run of 0, kind 1 a run of 255, and kinds 2 and 3 a run of random bytes, so
  // about half the runs are arbitrary; runs are 1 to 200 bytes long and the last is cut at n.
  std::uniform_int_distribution<int> kind(0, 3), length(1, 200), byte(0, 255);
  size_t i = 0;
  while (i < n) {
    const int k = kind(rng);
    const size_t end = std::min(n, i + static_cast<size_t>(length(rng)));
    for (; i < end; ++i) p[i] = static_cast<uint8_t>(k == 0 ? 0 : k == 1 ? 255 : byte(rng));
  }
}

// Each case spoils exactly one argument: null src, dst or mask, zero width, negative height,
// stride 11 (one byte short of 3·4) or a negative stride.
TEST(VelarixContractTest, RefusesBadArgumentsWithoutTouchingAnything) {
  std::vector<uint8_t> src(64, 7), dst(64, 9), mask(16, 3);
  struct Case {
    const uint8_t* src;
    uint8_t* dst;
    uint8_t* mask;
    int32_t w, h, stride;
  };
  const Case cases[] = {{nullptr, dst.data(), mask.data(), 4, 4, 12}, {src.data(), nullptr, mask.data(), 4, 4, 12},
                        {src.data(), dst.data(), nullptr, 4, 4, 12},  {src.data(), dst.data(), mask.data(), 0, 4, 12},
                        {src.data(), dst.data(), mask.data(), 4, -1, 12}, {src.data(), dst.data(), mask.data(), 4, 4, 11},
                        {src.data(), dst.data(), mask.data(), 4, 4, -12}};
  for (const Case& c : cases) {
    for (const Method& m : kMethods) EXPECT_EQ(m.function(c.src, c.dst, c.mask, c.w, c.h, c.stride, 50), -1) << m.name;
    // GetSkinRawArea has no dst, so the null-dst case is valid for it and would rightly write the
    // mask; skipping it keeps the final mask check meaningful.
    if (c.dst) { EXPECT_EQ(GetSkinRawArea(c.src, c.w, c.h, c.stride, c.mask), -1); }
  }
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 9), 64);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 3), 16);
}

// For each awkward width, a few heights and strides (the row rule's own and
// odd ones): everything the contract promises, with the buffers against
// guard pages on either side.
TEST(VelarixContractTest, TouchesOnlyWhatItMayAndDependsOnlyOnItsInputs) {
  std::mt19937 rng(1);
  for (bool atEnd : {true, false})
    for (int32_t w : kAwkwardWidths)
      for (int32_t h : {1, 2, 7})
        for (int32_t extra : {-1, 1, 5}) {
          // extra < 0 gives the stride rounded up to a multiple of 4 (w = 5: 15 becomes 16);
          // otherwise it is 3·w + 1 or 3·w + 5, strides with no alignment.
          const int32_t stride = extra < 0 ? (3 * w + 3) / 4 * 4 : 3 * w + extra;
          // The last row ends at its last pixel: no padding after it.
          const size_t bytes = static_cast<size_t>(stride) * (h - 1) + 3 * static_cast<size_t>(w);
          SCOPED_TRACE(testing::Message() << w << "x" << h << " stride " << stride << (atEnd ? " end" : " start"));
          // The mask has no padding: its rows are w bytes apart, as the library indexes it.
          Guarded src(bytes, atEnd), dst(bytes, atEnd), mask(static_cast<size_t>(w) * h, atEnd);
          Randomise(src.data(), bytes, rng);
          const std::vector<uint8_t> source = src.Copy();

          // The mask is filled with two different patterns before two detection runs; equal
          // results prove that every mask byte is written and none keeps its old value.
          Fill(mask, 0xAA);
          ASSERT_EQ(GetSkinRawArea(src.data(), w, h, stride, mask.data()), 0);
          const std::vector<uint8_t> first = mask.Copy();
          Fill(mask, 0x55);
          ASSERT_EQ(GetSkinRawArea(src.data(), w, h, stride, mask.data()), 0);
          EXPECT_EQ(mask.Copy(), first) << "the mask is written whole";
          EXPECT_EQ(src.Copy(), source);

          RandomMask(mask.data(), mask.size(), rng);
          for (const Method& m : kMethods) {
            // Same idea for the output: dst is prefilled with 0x00, then with 0xFF, and the pixel
            // bytes of both results must match.
            Fill(dst, 0x00);
            ASSERT_EQ(m.function(src.data(), dst.data(), mask.data(), w, h, stride, m.high), 0);
            const std::vector<uint8_t> result = dst.Copy();
            Fill(dst, 0xFF);
            ASSERT_EQ(m.function(src.data(), dst.data(), mask.data(), w, h, stride, m.high), 0);
            const std::vector<uint8_t> again = dst.Copy();
            for (int32_t y = 0; y < h; ++y) {
              const size_t row = static_cast<size_t>(y) * stride;
              ASSERT_TRUE(std::equal(result.begin() + row, result.begin() + row + 3 * w, again.begin() + row))
                  << m.name << " row " << y << " depends on the result's earlier content";
              // Bytes between a row's last pixel and the next row must still hold the 0xFF
              // prefill; min() stops at the block end because the last row has no padding.
              for (size_t i = row + 3 * w; i < std::min(bytes, row + stride); ++i)
                ASSERT_EQ(again[i], 0xFF) << m.name << " wrote row padding";
            }
            EXPECT_EQ(src.Copy(), source) << m.name;
          }
        }
}

// With a mask of 0, every pixel byte must equal its source byte; with 255, each byte must equal
// its channel's table entry for the source value.
TEST(VelarixContractTest, MaskZeroKeepsAndMask255TakesTheTable) {
  std::mt19937 rng(2);
  // w = 131 gives 393 pixel bytes per row, so the stride (393 + 3) / 4 · 4 = 396 leaves 3 bytes of
  // padding.
  const int32_t w = 131, h = 5, stride = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> src(static_cast<size_t>(stride) * h), dst(src.size());
  Randomise(src.data(), src.size(), rng);
  for (const Method& m : kMethods) {
    const velarix::ToneTables t = m.tables(m.high);
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    m.function(src.data(), dst.data(), mask.data(), w, h, stride, m.high);
    // Only the 3·w pixel bytes of each row are compared; the padding is not part of the check.
    for (int32_t y = 0; y < h; ++y)
      EXPECT_EQ(0, std::memcmp(&dst[y * stride], &src[y * stride], 3 * w)) << m.name;
    std::fill(mask.begin(), mask.end(), 255);
    m.function(src.data(), dst.data(), mask.data(), w, h, stride, m.high);
    // Byte i of a row belongs to channel i % 3, so table channel 0 applies to each pixel's first
    // byte.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t i = 0; i < 3 * w; ++i)
        ASSERT_EQ(dst[y * stride + i], t.channel[i % 3][src[y * stride + i]]) << m.name;
  }
}

// Runs each path test once per Path; SetUp skips a path the processor cannot execute, so the suite
// still passes on machines without the wider instruction sets.
class WhitenPathTest : public testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (!velarix::Supported(GetParam())) GTEST_SKIP() << "this processor lacks the instruction set";
  }
};

// Every source byte against every mask byte, for every table of every
// method: 256 x 256 pixels per table.
TEST_P(WhitenPathTest, SameBytesAsPlainCodeForEverySourceAndMaskByte) {
  const int32_t w = 256, h = 256, stride = 3 * w;
  std::vector<uint8_t> src(static_cast<size_t>(stride) * h), mask(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Channel c of pixel x holds x + 85·c mod 256, so each channel of a row takes all 256
      // values, shifted between channels (x = 0 gives 0, 85, 170); row y gets mask value y.
      for (int c = 0; c < 3; ++c) src[y * stride + 3 * x + c] = static_cast<uint8_t>(x + 85 * c);
      mask[y * w + x] = static_cast<uint8_t>(y);
    }
  std::vector<uint8_t> expected(src.size()), actual(src.size());
  for (const Method& m : kMethods)
    for (int32_t s = m.low; s <= m.high; s += (m.high - m.low) / 7) {
      const velarix::ToneTables t = m.tables(s);
      // The plain kernel is the reference; with stride 3·w there is no padding, so the whole
      // buffers are compared.
      velarix::WhitenRowsScalar(src.data(), expected.data(), mask.data(), w, h, stride, t);
      velarix::WhitenRows(GetParam(), src.data(), actual.data(), mask.data(), w, h, stride, t);
      ASSERT_EQ(actual, expected) << m.name << " strength " << s;
    }
}

TEST_P(WhitenPathTest, SameBytesAsPlainCodeOnRandomPicturesAtAwkwardWidths) {
  std::mt19937 rng(3);
  for (int32_t w : kAwkwardWidths)
    for (int32_t extra : {-1, 1, 2}) {
      const int32_t h = 9;
      // -1 gives a 4-aligned stride; 1 and 2 make row starts drift off any 4-byte grid.
      const int32_t stride = extra < 0 ? (3 * w + 3) / 4 * 4 : 3 * w + extra;
      std::vector<uint8_t> src(static_cast<size_t>(stride) * h), mask(static_cast<size_t>(w) * h);
      Randomise(src.data(), src.size(), rng);
      RandomMask(mask.data(), mask.size(), rng);
      for (const Method& m : kMethods)
        for (int32_t level = 1; level <= 8; ++level) {
          // Level 1 maps to low and level 8 to high in seven integer steps; for the log curve,
          // level 5 gives 2 + 7·4 / 7 = 6.
          const velarix::ToneTables t = m.tables(m.low + (m.high - m.low) * (level - 1) / 7);
          // Both outputs start as 0x5A and are compared whole, so the paths must also agree on
          // what they leave in the row padding.
          std::vector<uint8_t> expected(src.size(), 0x5A), actual(src.size(), 0x5A);
          velarix::WhitenRowsScalar(src.data(), expected.data(), mask.data(), w, h, stride, t);
          velarix::WhitenRows(GetParam(), src.data(), actual.data(), mask.data(), w, h, stride, t);
          ASSERT_EQ(actual, expected) << m.name << " width " << w << " stride " << stride << " level " << level;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, WhitenPathTest, testing::Values(Path::kScalar, Path::kAvx2, Path::kAvx512Vbmi),
                         [](const testing::TestParamInfo<Path>& info) {
                           return info.param == Path::kScalar ? "Scalar"
                                  : info.param == Path::kAvx2 ? "Avx2"
                                                              : "Avx512Vbmi";
                         });

// The public functions split large pictures over the cores; the result must
// be the one-piece result.
TEST(VelarixSplitTest, LargePictureEqualsTheOnePieceResult) {
  std::mt19937 rng(4);
  // Odd sizes: 3·1501 = 4503 pixel bytes, stride 4504 with one byte of padding, and an odd row
  // count.
  const int32_t w = 1501, h = 1203, stride = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> src(static_cast<size_t>(stride) * h), mask(static_cast<size_t>(w) * h);
  Randomise(src.data(), src.size(), rng);
  RandomMask(mask.data(), mask.size(), rng);
  std::vector<uint8_t> expected(src.size()), actual(src.size());
  for (const Method& m : kMethods) {
    // The reference is one scalar pass over the whole picture; the public function picks its own
    // path and splits the rows.
    velarix::WhitenRowsScalar(src.data(), expected.data(), mask.data(), w, h, stride, m.tables(m.high));
    ASSERT_EQ(m.function(src.data(), actual.data(), mask.data(), w, h, stride, m.high), 0);
    for (int32_t y = 0; y < h; ++y)
      ASSERT_EQ(0, std::memcmp(&actual[y * stride], &expected[y * stride], 3 * w)) << m.name << " row " << y;
  }
}

// The skin mask by its definition: the raw score, then twice a box mean of
// 2r + 1 values along the rows and then the columns, edges clamped, each
// rounded half up.
std::vector<uint8_t> ReferenceSkinMask(const std::vector<uint8_t>& src, int32_t w, int32_t h, int32_t stride) {
  std::vector<uint8_t> m(static_cast<size_t>(w) * h);
  velarix::ScoreRows(src.data(), stride, w, 0, h, m.data());
  // A mean covers n = 2r + 1 values: r = 1 averages 3.
  const int32_t r = velarix::FeatherRadius(w, h), n = 2 * r + 1;
  auto at = [&](const std::vector<uint8_t>& v, int32_t x, int32_t y) {
    return v[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
  };
  for (int pass = 0; pass < 2; ++pass)
    for (bool rows : {true, false}) {
      // Each pass reads a frozen copy, so values written earlier in the same pass never feed later
      // means.
      const std::vector<uint8_t> in = m;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          int sum = 0;
          for (int32_t k = -r; k <= r; ++k) sum += rows ? at(in, x + k, y) : at(in, x, y + k);
          // Rounds sum / n half up: with n = 3, sum = 4 gives 11 / 6 = 1 and sum = 5 gives 13 / 6
          // = 2.
          m[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((2 * sum + n) / (2 * n));
        }
    }
  return m;
}

// Widths and heights of 1 make every neighbour a clamped one; the mask is compared byte for byte
// with the reference.
TEST(VelarixSkinTest, MaskFollowsItsDefinitionAtEverySize) {
  std::mt19937 rng(5);
  struct Size {
    int32_t w, h;
  };
  // The last two are large enough for a radius of 2 and for splitting.
  for (const Size s : {Size{1, 1}, Size{1, 9}, Size{9, 1}, Size{2, 3}, Size{65, 17}, Size{127, 64},
                       Size{760, 1500}, Size{2100, 800}}) {
    const int32_t stride = (3 * s.w + 3) / 4 * 4;
    std::vector<uint8_t> src(static_cast<size_t>(stride) * s.h);
    // Skin-coloured blobs on noise, so that the mask has edges to feather.
    Randomise(src.data(), src.size(), rng);
    // Cells 7 pixels wide and 5 high, on every third diagonal, get one fixed colour; the rest
    // stays noise.
    for (int32_t y = 0; y < s.h; ++y)
      for (int32_t x = 0; x < s.w; ++x)
        if (((x / 7) + (y / 5)) % 3 == 0) {
          uint8_t* p = &src[static_cast<size_t>(y) * stride + 3 * x];
          p[0] = 105, p[1] = 172, p[2] = 224;
        }
    std::vector<uint8_t> mask(static_cast<size_t>(s.w) * s.h, 0x77);
    ASSERT_EQ(GetSkinRawArea(src.data(), s.w, s.h, stride, mask.data()), 0);
    ASSERT_EQ(mask, ReferenceSkinMask(src, s.w, s.h, stride)) << s.w << "x" << s.h;
  }
}

// A box mean of a constant is that constant, so every mask byte of a one-colour picture must equal
// that colour's raw score, edges included.
TEST(VelarixSkinTest, UniformRegionsStayExact) {
  const int32_t w = 40, h = 30, stride = 120;
  for (auto [b, g, r] : {std::array<uint8_t, 3>{105, 172, 224}, {128, 128, 128}, {235, 206, 135}}) {
    std::vector<uint8_t> src(static_cast<size_t>(stride) * h);
    for (size_t i = 0; i < src.size(); i += 3) src[i] = b, src[i + 1] = g, src[i + 2] = r;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0x33);
    GetSkinRawArea(src.data(), w, h, stride, mask.data());
    const uint8_t expected = velarix::SkinScore(velarix::Skin(), b, g, r);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), expected), w * h) << int{r} << "," << int{g} << "," << int{b};
  }
}

}  // namespace
