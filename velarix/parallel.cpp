/*
 * Splits [0, count) into near-equal consecutive parts, runs body on each part on its own spawned
 * thread or the caller's, and joins every spawned thread before returning.
 */
#include "velarix/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace velarix {

void ParallelFor(int32_t count, int64_t work, const std::function<void(int32_t, int32_t)>& body) {
  // 3 MiB, about a megapixel at three bytes a pixel.
  constexpr int64_t kWorthSplitting = int64_t{3} << 20;
  const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  // A count of 0 gives zero parts, so body(0, 0) still runs once.
  const int32_t parts = work < kWorthSplitting ? 1 : std::min(cores, count);
  if (parts <= 1) {
    body(0, count);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(parts - 1));
  for (int32_t p = 0; p < parts - 1; ++p) {
    // Bounds use 64-bit products; count 10 over 4 parts gives [0, 2), [2, 5), [5, 7), [7, 10).
    const int32_t begin = static_cast<int32_t>(int64_t{count} * p / parts);
    const int32_t end = static_cast<int32_t>(int64_t{count} * (p + 1) / parts);
    try {
      workers.emplace_back(body, begin, end);
    } catch (...) {  // no thread to be had: this part runs here
      body(begin, end);
    }
  }
  body(static_cast<int32_t>(int64_t{count} * (parts - 1) / parts), count);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace velarix
