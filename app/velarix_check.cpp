// velarix-check LIB.so: checks a whitening library against the contract in
// velarix.h, as its author needs before trying it in the tool. Each check
// runs in a child process, with the buffers between inaccessible pages, so
// that a fault is reported instead of ending the checker. Prints one line a
// check, then "N passed, N failed", then each function's time on a
// 24-megapixel picture against a memcpy of the same bytes.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/guarded_memory.h"

namespace {

using Skin = int32_t (*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*);
using Whiten = int32_t (*)(const uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t);

// Index 0 is the skin detector, which has the Skin signature. Indices 1 to 3 are the whitening
// functions. kStrengths, Library::functions and the function index in each check all use this
// order.
const char* const kNames[] = {"GetSkinRawArea", "SkinWhiteningUseColorBalance", "SkinWhiteningUseLogCurve",
                              "SkinWhiteningUseWhiteMask"};
// Entry 0 is never passed, because GetSkinRawArea takes no strength.
const int32_t kStrengths[] = {0, 75, 6, 125};  // the window's level 5

struct Geometry {
  int32_t width, height, stride;
};

// Widths around every vector size, odd strides, and pictures of a few megapixels.
std::vector<Geometry> Geometries() {
  std::vector<Geometry> all;
  for (int32_t w : {1, 2, 3, 5, 63, 64, 65, 127})
    for (int32_t h : {1, 7})
      for (int32_t extra : {0, 1}) all.push_back({w, h, ((3 * w + 3) & ~3) + extra});
  all.push_back({1920, 1080, 1920 * 3});
  // The stride 6004 is not a multiple of 4, and both dimensions are odd.
  all.push_back({2001, 1501, 2001 * 3 + 1});
  return all;
}

struct Library {
  void* handle = nullptr;
  // main fills these with dlsym in kNames order. An entry is null if the library does not export
  // that name.
  void* functions[4] = {};
};

// The outcome of one check on one geometry, from a child process.
enum Outcome { kPass = 0, kFail = 1, kWarn = 2 };

struct Result {
  Outcome outcome;
  std::string detail;
};

// Runs `check` in a child process; a signal there is a failure.
Result Isolated(const std::function<Outcome()>& check) {
  // Flushing before fork leaves the child an empty copy of the stdout buffer, so lines already
  // printed appear exactly once, written by the parent.
  std::fflush(stdout);
  const pid_t child = fork();
  // The child reports its Outcome as its exit status. _exit skips atexit handlers and stdio
  // flushing in the child.
  if (child == 0) _exit(check());
  int status = 0;
  waitpid(child, &status, 0);
  // A guard-page access in the child arrives here as a signal, such as a segmentation fault, and
  // its name becomes the detail.
  if (WIFSIGNALED(status)) return {kFail, std::string("crashed with ") + strsignal(WTERMSIG(status))};
  // A status that is neither a normal exit nor a signal counts as 1. Any exit code other than 0 or
  // 2 maps to kFail.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  return {code == kPass ? kPass : code == kWarn ? kWarn : kFail, ""};
}

// Keeps only the low 8 bits of each generator output.
uint8_t Noise(std::mt19937& rng) { return static_cast<uint8_t>(rng()); }

// One geometry's buffers for a function, filled, against guard pages.
struct Buffers {
  // The last row has no padding, so the final pixel ends exactly at the buffer's end. For example,
  // 5 x 7 with stride 17 gives 17 * 6 + 15 = 117 bytes. atEnd picks which guard page the buffers
  // sit against, as Describe reports.
  Buffers(const Geometry& g, bool atEnd)
      : bytes(static_cast<size_t>(g.stride) * (g.height - 1) + 3 * static_cast<size_t>(g.width)),
        src(bytes, atEnd), dst(bytes, atEnd), mask(static_cast<size_t>(g.width) * g.height, atEnd) {
    // The seed comes from the geometry alone. Every child process and every rerun of one geometry
    // therefore sees the same source and mask.
    std::mt19937 rng(static_cast<unsigned>(g.width * 131 + g.height));
    for (size_t i = 0; i < bytes; ++i) src.data()[i] = Noise(rng);
    // Every 7th mask byte is 0 and every other 5th is 255, so i = 35 gives 0. The rest are noise,
    // which puts both extremes and graded values in each mask.
    for (size_t i = 0; i < mask.size(); ++i) mask.data()[i] = i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : Noise(rng);
  }
  size_t bytes;
  platform::GuardedMemory src, dst, mask;
};

// Compares only the 3 * width pixel bytes of each row and ignores the padding between rows.
bool RowsEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Geometry& g) {
  for (int32_t y = 0; y < g.height; ++y) {
    const size_t row = static_cast<size_t>(y) * g.stride;
    if (std::memcmp(&a[row], &b[row], 3 * static_cast<size_t>(g.width)) != 0) return false;
  }
  return true;
}

// Scans only the gaps between rows; the last row has none. With no extra byte, a gap exists only
// when 3 * width is not a multiple of 4, for example 3 bytes at w = 5.
bool PaddingKept(const std::vector<uint8_t>& bytes, const Geometry& g, uint8_t fill) {
  for (int32_t y = 0; y + 1 < g.height; ++y)
    for (size_t i = static_cast<size_t>(y) * g.stride + 3 * static_cast<size_t>(g.width);
         i < static_cast<size_t>(y + 1) * g.stride; ++i)
      if (bytes[i] != fill) return false;
  return true;
}

struct Check {
  const char* name;
  bool skin;  // applies to GetSkinRawArea, else to the three whitening functions
  // When set, a problem is reported as WARN and counted among the warnings, not the failures, even
  // if the child crashed.
  bool warning;
  // Called inside the child with the library, the function index, the geometry and the guard side.
  // It returns true for a pass.
  std::function<bool(const Library&, int, const Geometry&, bool)> run;
};

std::vector<Check> Checks() {
  std::vector<Check> checks;
  checks.push_back({"touches nothing outside its buffers", true, false,
                    [](const Library& lib, int, const Geometry& g, bool atEnd) {
                      Buffers b(g, atEnd);
                      // A read or write past the buffers faults, which fails the check.
                      reinterpret_cast<Skin>(lib.functions[0])(b.src.data(), g.width, g.height, g.stride, b.mask.data());
                      return true;
                    }});
  // The mask is filled with 0xAA before the first run and 0x55 before the second. A byte the
  // function never writes keeps a different value in each run, so equal results mean every byte
  // was written.
  checks.push_back({"writes every mask byte", true, false, [](const Library& lib, int, const Geometry& g, bool atEnd) {
                      Buffers b(g, atEnd);
                      auto skin = reinterpret_cast<Skin>(lib.functions[0]);
                      std::memset(b.mask.data(), 0xAA, b.mask.size());
                      skin(b.src.data(), g.width, g.height, g.stride, b.mask.data());
                      const std::vector<uint8_t> first = b.mask.Copy();
                      std::memset(b.mask.data(), 0x55, b.mask.size());
                      skin(b.src.data(), g.width, g.height, g.stride, b.mask.data());
                      return b.mask.Copy() == first;
                    }});
  checks.push_back({"leaves the source untouched", true, false, [](const Library& lib, int, const Geometry& g, bool atEnd) {
                      Buffers b(g, atEnd);
                      const std::vector<uint8_t> source = b.src.Copy();
                      reinterpret_cast<Skin>(lib.functions[0])(b.src.data(), g.width, g.height, g.stride, b.mask.data());
                      return b.src.Copy() == source;
                    }});
  checks.push_back({"touches nothing outside its buffers", false, false,
                    [](const Library& lib, int f, const Geometry& g, bool atEnd) {
                      Buffers b(g, atEnd);
                      // The 0x3C fill lets PaddingKept detect any write into the padding between
                      // rows. Writes past either end fault against the guard pages.
                      std::memset(b.dst.data(), 0x3C, b.bytes);
                      reinterpret_cast<Whiten>(lib.functions[f])(b.src.data(), b.dst.data(), b.mask.data(), g.width,
                                                                 g.height, g.stride, kStrengths[f]);
                      return PaddingKept(b.dst.Copy(), g, 0x3C);
                    }});
  checks.push_back({"leaves the source and the mask untouched", false, false,
                    [](const Library& lib, int f, const Geometry& g, bool atEnd) {
                      Buffers b(g, atEnd);
                      const std::vector<uint8_t> source = b.src.Copy(), mask = b.mask.Copy();
                      reinterpret_cast<Whiten>(lib.functions[f])(b.src.data(), b.dst.data(), b.mask.data(), g.width,
                                                                 g.height, g.stride, kStrengths[f]);
                      return b.src.Copy() == source && b.mask.Copy() == mask;
                    }});
  checks.push_back({"result does not depend on its earlier content, reruns identical", false, false,
                    [](const Library& lib, int f, const Geometry& g, bool atEnd) {
                      Buffers b(g, atEnd);
                      auto whiten = reinterpret_cast<Whiten>(lib.functions[f]);
                      std::vector<uint8_t> runs[3];
                      // Runs 0 and 1 start from opposite fills, so equal pixel rows show that
                      // dst's earlier content is not read. Runs 0 and 2 start alike and are
                      // compared whole, padding included, so a rerun must be byte-identical.
                      const uint8_t fills[3] = {0x00, 0xFF, 0x00};
                      for (int r = 0; r < 3; ++r) {
                        std::memset(b.dst.data(), fills[r], b.bytes);
                        whiten(b.src.data(), b.dst.data(), b.mask.data(), g.width, g.height, g.stride, kStrengths[f]);
                        runs[r] = b.dst.Copy();
                      }
                      return RowsEqual(runs[0], runs[1], g) && runs[0] == runs[2];
                    }});
  checks.push_back({"mask 0 leaves pixels unchanged", false, true,
                    [](const Library& lib, int f, const Geometry& g, bool atEnd) {
                      Buffers b(g, atEnd);
                      // With an all-zero mask the result rows should equal the source rows. This
                      // check only warns.
                      std::memset(b.mask.data(), 0, b.mask.size());
                      reinterpret_cast<Whiten>(lib.functions[f])(b.src.data(), b.dst.data(), b.mask.data(), g.width,
                                                                 g.height, g.stride, kStrengths[f]);
                      return RowsEqual(b.src.Copy(), b.dst.Copy(), g);
                    }});
  return checks;
}

std::string Describe(const Geometry& g, bool atEnd) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + " stride " + std::to_string(g.stride) +
         (atEnd ? ", buffers at the upper guard" : ", buffers at the lower guard");
}

double Milliseconds(const std::function<void()>& work) {
  // Keeps the fastest of five runs, which is the least disturbed by other activity on the machine.
  double best = 1e30;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void Timings(const Library& lib) {
  // 24 megapixels with stride 18000 = 3 * 6000, so there is no row padding.
  const int32_t w = 6000, h = 4000, stride = 18000;
  // The mask starts zeroed, and the skin timing below fills it before the whitening functions read
  // it.
  std::vector<uint8_t> src(static_cast<size_t>(stride) * h), dst(src.size()), mask(static_cast<size_t>(w) * h);
  std::mt19937 rng(1);
  for (auto& b : src) b = Noise(rng);
  const double copy = Milliseconds([&] { std::memcpy(dst.data(), src.data(), src.size()); });
  std::printf("time on %dx%d: memcpy of the picture %.2f ms\n", w, h, copy);
  const double skin =
      Milliseconds([&] { reinterpret_cast<Skin>(lib.functions[0])(src.data(), w, h, stride, mask.data()); });
  std::printf("time %s %.2f ms (%.2f x memcpy)\n", kNames[0], skin, skin / copy);
  for (int f = 1; f < 4; ++f) {
    const double t = Milliseconds([&] {
      reinterpret_cast<Whiten>(lib.functions[f])(src.data(), dst.data(), mask.data(), w, h, stride, kStrengths[f]);
    });
    std::printf("time %s %.2f ms (%.2f x memcpy)\n", kNames[f], t, t / copy);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velarix-check LIB.so [--no-timing]\n");
    return 2;
  }
  // A path, never a name for the system's library search.
  std::string path = argv[1];
  // For example, "lib.so" becomes "./lib.so", which dlopen resolves relative to the working
  // directory.
  if (path.find('/') == std::string::npos) path = "./" + path;
  const bool timing = !(argc > 2 && std::strcmp(argv[2], "--no-timing") == 0);

  int passed = 0, failed = 0, warned = 0;
  Library lib;
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not in the
  // middle of a check. RTLD_LOCAL keeps the library's symbols out of later lookups.
  lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    std::printf("FAIL load %s: %s\n", path.c_str(), dlerror());
    std::printf("0 passed, 1 failed\n");
    return 1;
  }
  bool complete = true;
  for (int f = 0; f < 4; ++f) {
    lib.functions[f] = dlsym(lib.handle, kNames[f]);
    std::printf("%s exports %s\n", lib.functions[f] ? "PASS" : "FAIL", kNames[f]);
    (lib.functions[f] ? passed : failed)++;
    complete = complete && lib.functions[f];
  }
  // The checks run only when all four functions were found, because every check calls through
  // these pointers without testing them.
  if (complete) {
    const std::vector<Geometry> geometries = Geometries();
    for (const Check& check : Checks())
      for (int f = check.skin ? 0 : 1; f < (check.skin ? 1 : 4); ++f) {
        std::string firstProblem;
        Outcome worst = kPass;
        for (const Geometry& g : geometries)
          for (bool atEnd : {true, false}) {
            // Each geometry and guard side runs in its own child, so a crash ends only that case
            // and the remaining cases still run.
            const Result r = Isolated([&] { return check.run(lib, f, g, atEnd) ? kPass : kFail; });
            // Only the first problem sets the verdict and the detail. Later problems in the same
            // check and function change neither.
            if (r.outcome != kPass && worst == kPass) {
              worst = check.warning ? kWarn : kFail;
              firstProblem = Describe(g, atEnd) + (r.detail.empty() ? "" : ": " + r.detail);
            }
          }
        const char* verdict = worst == kPass ? "PASS" : worst == kWarn ? "WARN" : "FAIL";
        std::printf("%s %s: %s%s%s\n", verdict, kNames[f], check.name, firstProblem.empty() ? "" : ", first at ",
                    firstProblem.c_str());
        (worst == kPass ? passed : worst == kWarn ? warned : failed)++;
      }
  }
  // Warnings do not appear in the count line and do not affect the exit status.
  if (warned) std::printf("%d warning(s): not demanded by the contract\n", warned);
  std::printf("%d passed, %d failed\n", passed, failed);
  if (complete && timing) Timings(lib);
  // Returns 1 if any export or check failed. A load failure has already returned 1 above.
  return failed == 0 ? 0 : 1;
}
