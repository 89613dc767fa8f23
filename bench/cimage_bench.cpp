// The cost of a new picture buffer: CreateNewImage and the first write of
// every byte (as a decoder does), against writing the same bytes into a
// buffer that is already mapped.
#include <sys/mman.h>

#include <cstring>

#include "bench/ratio_main.h"
#include "image/cimage.h"

namespace {

// 6000 x 4000, the same 24-megapixel size used by the other benchmarks.
constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

void BM_CreateNewImageFirstTouch(benchmark::State& state) {
  size_t bytes = 0;
  // Each iteration creates and frees its own buffer, so the page faults of the first write fall
  // inside the timing.
  for (auto _ : state) {
    Cimage image;
    if (!image.CreateNewImage(kWidth, kHeight)) {
      state.SkipWithError("no buffer");
      break;
    }
    // Uses height times stride, so any row padding is written and counted too.
    bytes = static_cast<size_t>(image.Height()) * static_cast<size_t>(image.Stride());
    std::memset(image.Pointer(), 0x80, bytes);
    // DoNotOptimize and ClobberMemory stop the compiler from dropping the memset as a dead store.
    benchmark::DoNotOptimize(image.Pointer());
    benchmark::ClobberMemory();
  }
  // Uses the byte count of the last iteration. Every iteration has the same size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_TouchMappedBuffer(benchmark::State& state) {
  Cimage image;
  if (!image.CreateNewImage(kWidth, kHeight)) {
    state.SkipWithError("no buffer");
    return;
  }
  const size_t bytes = static_cast<size_t>(image.Height()) * static_cast<size_t>(image.Stride());
  // Writes every byte once outside the timed loop, so the loop measures writes into pages that are
  // already mapped.
  std::memset(image.Pointer(), 0, bytes);
  for (auto _ : state) {
    std::memset(image.Pointer(), 0x80, bytes);
    benchmark::DoNotOptimize(image.Pointer());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// For comparison: the same first write into a mapping left on 4 KiB pages.
void BM_FirstTouchSmallPages(benchmark::State& state) {
  // Sized as kHeight rows of platform::RowBytes(kWidth) bytes.
  const size_t bytes = static_cast<size_t>(kHeight) * static_cast<size_t>(platform::RowBytes(kWidth));
  for (auto _ : state) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      state.SkipWithError("no mapping");
      break;
    }
    // MADV_NOHUGEPAGE keeps the mapping on base pages, so the memset takes one fault per 4 KiB
    // page.
    madvise(p, bytes, MADV_NOHUGEPAGE);
    std::memset(p, 0x80, bytes);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
    munmap(p, bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_CreateNewImageFirstTouch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TouchMappedBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstTouchSmallPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Reports each first-touch case as a multiple of writing into the mapped buffer. The names carry
  // /real_time because the benchmarks use UseRealTime.
  return bench::RunWithRatios(argc, argv,
                              {{"BM_CreateNewImageFirstTouch/real_time", "BM_TouchMappedBuffer/real_time"},
                               {"BM_FirstTouchSmallPages/real_time", "BM_TouchMappedBuffer/real_time"}});
}
