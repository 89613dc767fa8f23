/*
 * Builds the library's lookup tables. The three tone curves are computed from a strength on each
 * call, and the skin model's chroma and luma tables are built once on first use and kept in a
 * static.
 */
#include "velarix/tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velarix {
namespace {

// Rounds half up and clamps, so out-of-range curve values saturate.
uint8_t RoundToByte(double v) { return static_cast<uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

// Smoothstep on [0, 1]: 0 below, 1 above.
double Smooth(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

ToneTables SameCurve(double (*curve)(double x, double k), double k) {
  ToneTables t;
  // Entry v is 255 * curve(v / 255, k), rounded; the other two channels are copies.
  for (int v = 0; v < 256; ++v) t.channel[0][v] = RoundToByte(255 * curve(v / 255.0, k));
  std::memcpy(t.channel[1], t.channel[0], 256);
  std::memcpy(t.channel[2], t.channel[0], 256);
  return t;
}

}  // namespace

bool ToneTables::SameForAllChannels() const {
  return std::memcmp(channel[0], channel[1], 256) == 0 && std::memcmp(channel[0], channel[2], 256) == 0;
}

// A midtone lift, zero at both ends; blue lifted slightly more and green
// slightly less than red, which keeps skin from turning yellow.
ToneTables ColorBalanceTables(int32_t strength) {
  const double amount = 0.70 * std::clamp(strength, 15, 120);
  const double factor[3] = {1.00, 0.90, 0.95};  // blue, green, red
  ToneTables t;
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      // centred runs from -1 at v = 0 to 1 at v = 255, so the lift vanishes at both ends; at
      // strength 100, blue 128 becomes 175.
      const double centred = (v - 127.5) / 127.5;
      t.channel[c][v] = RoundToByte(v + amount * factor[c] * 0.667 * (1 - centred * centred));
    }
  return t;
}

ToneTables LogCurveTables(int32_t strength) {
  const double beta = std::clamp(strength, 2, 9);
  // Maps 0 to 0 and 1 to 1; the middle value 0.5 becomes about 0.585 at beta 2 and about 0.732 at
  // beta 9.
  return SameCurve([](double x, double b) { return std::log1p((b - 1) * x) / std::log(b); }, beta);
}

// A white layer over the picture in soft-light mode, at opacity strength / 200.
ToneTables WhiteMaskTables(int32_t strength) {
  const double alpha = std::clamp(strength, 25, 200) / 200.0;
  return SameCurve(
      [](double x, double a) {
        // Both branches give 0.5 at x = 0.25, so d is continuous; alpha then mixes x toward d, and
        // strength 100 gives alpha 0.5.
        const double d = x > 0.25 ? std::sqrt(x) : ((16 * x - 12) * x + 4) * x;
        return x + a * (d - x);
      },
      alpha);
}

namespace {

SkinTables BuildSkin() {
  SkinTables t;
  const double theta = 2.53;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  for (int cb = 0; cb < 256; ++cb)
    for (int cr = 0; cr < 256; ++cr) {
      const double u = cb - 109.38;
      const double v = cr - 152.02;
      const double x = c * u + s * v - 1.60;
      const double y = -s * u + c * v - 2.41;
      // d is the chroma distance from the ellipse's centre, rotated by theta and measured in
      // semi-axes, so the edge is at 1.
      const double d = std::sqrt(x * x / (25.39 * 25.39) + y * y / (14.03 * 14.03));
      // Weight is 255 for d up to 1 and 0 from 1.25 on, with smoothstep in between.
      t.chroma[cb * 256 + cr] = RoundToByte(255 * Smooth((1.25 - d) / 0.25));
    }
  // Luma at or below 24 scores 0; luma at or above 48 passes in full.
  for (int y = 0; y < 256; ++y) t.luma[y] = RoundToByte(255 * Smooth((y - 24) / 24.0));
  return t;
}

}  // namespace

const SkinTables& Skin() {
  // The language runs this initialisation once, even under concurrent first calls.
  static const SkinTables tables = BuildSkin();
  return tables;
}

}  // namespace velarix
