// Splits a range of rows (or columns) over the processor's cores.
#pragma once

#include <cstdint>
#include <functional>

namespace velarix {

// Runs body(begin, end) over consecutive parts of [0, count) that together
// cover it once, on up to one thread per core; the caller's thread takes
// the last part. Runs in one piece when `work` (bytes touched) is below
// about a megapixel's worth, where threads cost more than they save.
void ParallelFor(int32_t count, int64_t work, const std::function<void(int32_t, int32_t)>& body);

}  // namespace velarix
