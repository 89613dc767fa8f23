// The tone curves and the skin model against the library's quality criteria.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "velarix/skin.h"
#include "velarix/tables.h"

namespace {

using velarix::ToneTables;

// Adds the window's level-to-strength mapping to the method table used by the criteria below.
struct Method {
  const char* name;
  ToneTables (*tables)(int32_t);
  int32_t low, high;                 // strength range
  int32_t (*strength)(int32_t level);  // the window's level → strength
};

// Levels 1..8 land exactly on each range: 8·15 = 120, 8 + 1 = 9, 8·25 = 200.
const Method kMethods[] = {
    {"colour balance", velarix::ColorBalanceTables, 15, 120, [](int32_t l) { return l * 15; }},
    {"log curve", velarix::LogCurveTables, 2, 9, [](int32_t l) { return l + 1; }},
    {"white mask", velarix::WhiteMaskTables, 25, 200, [](int32_t l) { return l * 25; }},
};

// Checks Blend against the rounded weighted mean of s and l by mask m for all 256³ inputs; for
// example s = 0, l = 255, m = 128 gives 65535 / 510 = 128.
TEST(BlendTest, ExactRoundedMeanForEveryInput) {
  for (uint32_t s = 0; s < 256; ++s)
    for (uint32_t l = 0; l < 256; ++l)
      for (uint32_t m = 0; m < 256; ++m) {
        const uint32_t expected = (2 * (s * (255 - m) + l * m) + 255) / 510;
        ASSERT_EQ(velarix::Blend(s, l, m), expected) << s << " " << l << " " << m;
      }
}

TEST(ToneTableTest, ReferenceValues) {
  const int v[] = {0, 16, 32, 64, 96, 128, 160, 192, 224, 240, 255};
  struct Row {
    ToneTables tables;
    int channel;
    std::array<int, 11> expected;
  };
  const Row rows[] = {
      {velarix::LogCurveTables(9), 0, {0, 47, 81, 128, 161, 187, 208, 226, 242, 249, 255}},
      {velarix::WhiteMaskTables(200), 0, {0, 53, 88, 128, 156, 181, 202, 221, 239, 247, 255}},
      {velarix::WhiteMaskTables(25), 0, {0, 21, 39, 72, 104, 135, 165, 196, 226, 241, 255}},
      {velarix::ColorBalanceTables(120), 2, {0, 29, 55, 104, 146, 181, 210, 232, 247, 252, 255}},
      {velarix::ColorBalanceTables(120), 1, {0, 28, 54, 102, 143, 178, 207, 230, 246, 251, 255}},
      {velarix::ColorBalanceTables(120), 0, {0, 29, 57, 106, 149, 184, 212, 234, 248, 252, 255}},
  };
  for (size_t r = 0; r < std::size(rows); ++r)
    for (size_t i = 0; i < std::size(v); ++i)
      EXPECT_EQ(rows[r].tables.channel[rows[r].channel][v[i]], rows[r].expected[i])
          << "row " << r << " v " << v[i];
}

// Strengths past either end must give tables equal byte for byte to those at that end.
TEST(ToneTableTest, StrengthIsClampedToTheRange) {
  for (const Method& m : kMethods) {
    const ToneTables low = m.tables(m.low), below = m.tables(m.low - 100);
    const ToneTables high = m.tables(m.high), above = m.tables(m.high + 1000);
    EXPECT_EQ(0, std::memcmp(&low, &below, sizeof low)) << m.name;
    EXPECT_EQ(0, std::memcmp(&high, &above, sizeof high)) << m.name;
  }
}

// For each strength: 0 and 255 stay fixed, no entry is below its input, entries never fall as the
// input rises, and none falls as the strength rises; the first comparison is of the low table with
// itself.
TEST(ToneTableTest, MonotoneNeverDarkerAndFixedEnds) {
  for (const Method& m : kMethods) {
    ToneTables previous = m.tables(m.low);
    for (int32_t s = m.low; s <= m.high; ++s) {
      const ToneTables t = m.tables(s);
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(t.channel[c][0], 0) << m.name << " " << s;
        EXPECT_EQ(t.channel[c][255], 255) << m.name << " " << s;
        for (int v = 0; v < 256; ++v) {
          ASSERT_GE(t.channel[c][v], v) << m.name << " s=" << s << " v=" << v;
          if (v > 0) { ASSERT_GE(t.channel[c][v], t.channel[c][v - 1]) << m.name << " s=" << s << " v=" << v; }
          ASSERT_GE(t.channel[c][v], previous.channel[c][v]) << m.name << " s=" << s << " v=" << v;
        }
      }
      previous = t;
    }
  }
}

// Each table keeps its largest step to 4 and any run of equal outputs to 6, sends at most 4 inputs
// to 255, keeps at least 190 distinct outputs, and from 96 to 208 rises by at least 0.35 per input
// over each 16-wide span, so by 6 or more.
TEST(ToneTableTest, NoBanding) {
  for (const Method& m : kMethods)
    for (int32_t s = m.low; s <= m.high; ++s) {
      const ToneTables t = m.tables(s);
      for (int c = 0; c < 3; ++c) {
        const uint8_t* l = t.channel[c];
        int largestStep = 0, run = 1, longestRun = 1;
        for (int v = 1; v < 256; ++v) {
          largestStep = std::max(largestStep, l[v] - l[v - 1]);
          // run counts consecutive equal outputs, restarting at 1 on each change.
          run = l[v] == l[v - 1] ? run + 1 : 1;
          longestRun = std::max(longestRun, run);
        }
        const auto toWhite = std::count(l, l + 256, 255);
        const std::set<uint8_t> distinct(l, l + 256);
        SCOPED_TRACE(std::string(m.name) + " s=" + std::to_string(s) + " c=" + std::to_string(c));
        EXPECT_LE(largestStep, 4);
        EXPECT_LE(longestRun, 6);
        EXPECT_LE(toWhite, 4);
        EXPECT_GE(distinct.size(), 190u);
        for (int v = 96; v < 208; v += 16) EXPECT_GE((l[v + 16] - l[v]) / 16.0, 0.35) << v;
      }
    }
}

// CIELAB (D65) of an sRGB colour.
struct Lab {
  double l, a, b;
  // Chroma is the distance from the grey axis; Hue is the angle in degrees, in −180..180.
  double Chroma() const { return std::hypot(a, b); }
  double Hue() const { return std::atan2(b, a) * 180 / M_PI; }
};

// Decodes sRGB to linear light, converts to XYZ scaled by the D65 white point, then applies the
// CIELAB cube root with its linear segment near black.
Lab ToLab(int r8, int g8, int b8) {
  auto linear = [](int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double r = linear(r8), g = linear(g8), b = linear(b8);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Channels in r, g, b order, while the tables and the skin score take b, g, r.
struct Rgb {
  int r, g, b;
};

// Skin tones from very light to deep (CIELAB hue 49..57 degrees), around the
// colour checker's "light skin" (194, 150, 130) and "dark skin" (115, 82, 68);
// the deepest has a luma of 36.
const Rgb kSkin[] = {{250, 220, 205}, {240, 200, 180}, {225, 180, 155}, {194, 150, 130},
                     {180, 130, 100}, {150, 105, 80},  {115, 82, 68},   {90, 60, 45},
                     {65, 42, 32},    {48, 32, 25}};

TEST(ToneTableTest, SkinGetsLighterKeepingItsHueAndColour) {
  for (const Method& m : kMethods)
    for (int32_t level = 1; level <= 8; ++level) {
      const ToneTables t = m.tables(m.strength(level));
      double gainSum = 0, gainMax = 0, hueDrift = 0, chromaKept = 1e9;
      for (const Rgb& c : kSkin) {
        const Lab before = ToLab(c.r, c.g, c.b);
        // Table channel 2 acts on red and channel 0 on blue, matching the b, g, r pixel layout.
        const Lab after = ToLab(t.channel[2][c.r], t.channel[1][c.g], t.channel[0][c.b]);
        gainSum += after.l - before.l;
        gainMax = std::max(gainMax, after.l - before.l);
        double drift = std::fabs(after.Hue() - before.Hue());
        // Hue difference taken the short way round: a drift of 350 degrees counts as 10.
        hueDrift = std::max(hueDrift, std::min(drift, 360 - drift));
        // Smallest after/before chroma ratio over all tones; it starts huge so that the first tone
        // sets it.
        chromaKept = std::min(chromaKept, after.Chroma() / before.Chroma());
      }
      const double meanGain = gainSum / std::size(kSkin);
      SCOPED_TRACE(std::string(m.name) + " level " + std::to_string(level));
      if (level == 1) { EXPECT_GE(meanGain, 1.5); }
      if (level == 8) {
        EXPECT_LE(meanGain, 20);
        EXPECT_LE(gainMax, 28);
        EXPECT_GE(chromaKept, 0.25);
      }
      if (level <= 4) { EXPECT_GE(chromaKept, 0.50); }
      // Colour balance turns the lightest and the deepest tone up to 6.0
      // degrees towards red at levels 7 and 8 (at most 3.9 up to level 6).
      if (m.tables == velarix::ColorBalanceTables) { EXPECT_LE(hueDrift, level <= 6 ? 5 : 6.5); }
      if (level == 8 && m.tables == velarix::LogCurveTables) { EXPECT_LE(hueDrift, 14); }
      if (level == 8 && m.tables == velarix::WhiteMaskTables) { EXPECT_LE(hueDrift, 12); }
    }
}

TEST(ToneTableTest, GreysStayGreyOrNearly) {
  for (const Method& m : kMethods)
    for (int32_t level : {4, 8}) {
      const ToneTables t = m.tables(m.strength(level));
      int tint = 0;
      for (int v = 0; v < 256; ++v) {
        const int values[] = {t.channel[0][v], t.channel[1][v], t.channel[2][v]};
        // tint is the widest spread between the three channel outputs over all grey inputs.
        tint = std::max(tint, *std::max_element(values, values + 3) - *std::min_element(values, values + 3));
      }
      // Only colour balance may tint greys, by 3 at level 4 and 6 at level 8; the other two need
      // identical channel tables.
      const int allowed = m.tables == velarix::ColorBalanceTables ? (level == 4 ? 3 : 6) : 0;
      EXPECT_LE(tint, allowed) << m.name << " level " << level;
    }
}

// Reorders to the b, g, r argument order of SkinScore.
uint8_t Score(const Rgb& c) { return velarix::SkinScore(velarix::Skin(), c.b, c.g, c.r); }

TEST(SkinModelTest, SkinScoresHighFromLightToDeep) {
  for (const Rgb& c : kSkin) {
    const int luma = velarix::Luma(c.r, c.g, c.b);
    // Deep tones below luma 48 need only half the score of the others.
    EXPECT_GE(Score(c), luma < 48 ? 64 : 128) << c.r << "," << c.g << "," << c.b << " Y=" << luma;
  }
}

TEST(SkinModelTest, GreysAndCommonNonSkinColoursScoreZero) {
  for (int v = 0; v < 256; ++v) EXPECT_EQ(Score({v, v, v}), 0) << "grey " << v;
  const Rgb others[] = {{135, 206, 235}, {87, 160, 211}, {86, 130, 3}, {34, 139, 34},
                        {255, 165, 0},   {255, 140, 0},  {255, 0, 0}};
  for (const Rgb& c : others) EXPECT_EQ(Score(c), 0) << c.r << "," << c.g << "," << c.b;
}

// Pins both sides of the step from 1 to 2: 749x2000 gives 1 while 750x750 gives 2.
TEST(SkinModelTest, FeatherRadiusFollowsThePictureSize) {
  struct Case {
    int32_t w, h, r;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{600, 400, 1}, Case{749, 2000, 1}, Case{750, 750, 2},
                        Case{1920, 1080, 2}, Case{6000, 4000, 8}, Case{20000, 9000, 10}})
    EXPECT_EQ(velarix::FeatherRadius(c.w, c.h), c.r) << c.w << "x" << c.h;
}

TEST(SkinModelTest, RoundedMeanIsExactForEveryRadius) {
  for (int32_t r = 1; r <= 10; ++r) {
    const velarix::RoundedMean mean(r);
    const uint32_t n = 2 * static_cast<uint32_t>(r) + 1;
    // 255·n is the largest sum of n mask bytes, so every reachable sum is checked.
    for (uint32_t sum = 0; sum <= 255 * n; ++sum) ASSERT_EQ(mean(sum), (2 * sum + n) / (2 * n)) << r << " " << sum;
  }
}

}  // namespace
