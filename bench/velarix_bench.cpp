// The whitening library's speed: each function, and each whitening code
// path on one core, at three picture sizes, next to a memcpy of the same
// bytes in the same run.
#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_main.h"
#include "velarix/kernels.h"
#include "velarix/velarix.h"

namespace {

struct Size {
  int32_t width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
// 600 x 600, full HD, and 24 megapixels.
const Size kSizes[] = {{600, 600}, {1920, 1080}, {6000, 4000}};

// A picture of noise with a skin-coloured face-shaped ellipse, and a mask
// that is 255 inside the ellipse, 0 outside and graded over a border band.
struct Scene {
  // Rounds 3 * width up to a multiple of 4. All three sizes give 1800, 5760 and 18000, which are
  // already multiples of 4, so the rows have no padding.
  explicit Scene(Size s) : width(s.width), height(s.height), stride((3 * s.width + 3) & ~3) {
    src.resize(static_cast<size_t>(stride) * height);
    dst.resize(src.size());
    mask.resize(static_cast<size_t>(width) * height);
    scratch.resize(mask.size());
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(0, 255);
    // The ellipse is centred, with radii of 0.3 of the width and 0.4 of the height.
    const double cx = width / 2.0, cy = height / 2.0, rx = width * 0.3, ry = height * 0.4;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        // The normalized distance d is 1 on the ellipse's edge and 0 at its centre.
        const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
        // The result is 1 for d up to 0.9 and 0 from 1.1, linear in between. For example, d = 1
        // gives 0.5, and lround(127.5) makes the mask byte 128.
        const double inside = std::clamp((1.1 - d) / 0.2, 0.0, 1.0);
        mask[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(std::lround(255 * inside));
        uint8_t* p = &src[static_cast<size_t>(y) * stride + 3 * x];
        if (d < 1) {
          // Inside the ellipse the three bytes fall in narrow bands (120–139, 150–169 and
          // 200–219), with the third byte highest.
          p[0] = static_cast<uint8_t>(120 + noise(rng) % 20), p[1] = static_cast<uint8_t>(150 + noise(rng) % 20),
          p[2] = static_cast<uint8_t>(200 + noise(rng) % 20);
        } else {
          p[0] = static_cast<uint8_t>(noise(rng)), p[1] = static_cast<uint8_t>(noise(rng)), p[2] = static_cast<uint8_t>(noise(rng));
        }
      }
  }
  int32_t width, height, stride;
  std::vector<uint8_t> src, dst, mask, scratch;
};

// Caches one scene per size, so each is built once however many benchmarks use it. unique_ptr
// keeps returned references valid as the vector grows.
Scene& SceneFor(const Size& s) {
  static std::vector<std::unique_ptr<Scene>> scenes;
  for (auto& scene : scenes)
    if (scene->width == s.width && scene->height == s.height) return *scene;
  scenes.push_back(std::make_unique<Scene>(s));
  return *scenes.back();
}

using Whitening = int32_t (*)(const uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t);
struct Method {
  const char* name;
  Whitening function;
  velarix::ToneTables (*tables)(int32_t);
  int32_t strength;
};
// The strengths are the level-5 values used elsewhere: 75, 6 and 125.
const Method kMethods[] = {{"ColorBalance", SkinWhiteningUseColorBalance, velarix::ColorBalanceTables, 75},
                           {"LogCurve", SkinWhiteningUseLogCurve, velarix::LogCurveTables, 6},
                           {"WhiteMask", SkinWhiteningUseWhiteMask, velarix::WhiteMaskTables, 125}};

struct PathName {
  velarix::Path path;
  const char* name;
};
const PathName kPaths[] = {{velarix::Path::kScalar, "scalar"},
                           {velarix::Path::kAvx2, "avx2"},
                           {velarix::Path::kAvx512Vbmi, "avx512vbmi"}};

// Seven bytes per pixel: three read, three written and one mask byte read.
int64_t WhitenBytes(const Scene& s) { return int64_t{7} * s.width * s.height; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> ratios;
  for (const Size& size : kSizes) {
    const std::string tag = size.Name();
    // The floor: the same bytes copied, source to result and the mask.
    const std::string floor = "memcpy/" + tag + "/real_time";
    benchmark::RegisterBenchmark(("memcpy/" + tag).c_str(), [size](benchmark::State& state) {
      Scene& s = SceneFor(size);
      for (auto _ : state) {
        std::memcpy(s.dst.data(), s.src.data(), s.src.size());
        // The mask is copied too, so the floor moves the same seven bytes per pixel that a
        // whitening call touches.
        std::memcpy(s.scratch.data(), s.mask.data(), s.mask.size());
        benchmark::ClobberMemory();
      }
      state.SetBytesProcessed(state.iterations() * WhitenBytes(s));
    })->UseRealTime()->Unit(benchmark::kMillisecond);

    const std::string skin = "GetSkinRawArea/" + tag;
    benchmark::RegisterBenchmark(skin.c_str(), [size](benchmark::State& state) {
      Scene& s = SceneFor(size);
      for (auto _ : state) GetSkinRawArea(s.src.data(), s.width, s.height, s.stride, s.scratch.data());
      // Four bytes per pixel: three read and one mask byte written.
      state.SetBytesProcessed(state.iterations() * int64_t{4} * s.width * s.height);
    })->UseRealTime()->Unit(benchmark::kMillisecond);
    ratios.emplace_back(skin + "/real_time", floor);

    for (const Method& m : kMethods) {
      const std::string name = std::string(m.name) + "/" + tag;
      // The size and method are captured by value, because the lambda runs after this loop has
      // ended.
      benchmark::RegisterBenchmark(name.c_str(), [size, m](benchmark::State& state) {
        Scene& s = SceneFor(size);
        for (auto _ : state) m.function(s.src.data(), s.dst.data(), s.mask.data(), s.width, s.height, s.stride, m.strength);
        state.SetBytesProcessed(state.iterations() * WhitenBytes(s));
      })->UseRealTime()->Unit(benchmark::kMillisecond);
      ratios.emplace_back(name + "/real_time", floor);

      for (const PathName& p : kPaths) {
        // Paths the CPU does not support are never registered, so they produce no rows and no
        // ratios.
        if (!velarix::Supported(p.path)) continue;
        const std::string pathName = std::string(m.name) + "/" + p.name + "-1core/" + tag;
        benchmark::RegisterBenchmark(pathName.c_str(), [size, m, p](benchmark::State& state) {
          Scene& s = SceneFor(size);
          // The tables are built before the loop, so only the row work is timed.
          const velarix::ToneTables tables = m.tables(m.strength);
          for (auto _ : state)
            velarix::WhitenRows(p.path, s.src.data(), s.dst.data(), s.mask.data(), s.width, s.height, s.stride, tables);
          state.SetBytesProcessed(state.iterations() * WhitenBytes(s));
        })->UseRealTime()->Unit(benchmark::kMillisecond);
        ratios.emplace_back(pathName + "/real_time", floor);
      }
    }
  }
  // Each subject's ratio is taken against the memcpy floor of its own size.
  return bench::RunWithRatios(argc, argv, ratios);
}
