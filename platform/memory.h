#pragma once

#include <cstdint>

namespace platform {

// The memory the system could give this process now without swapping, in
// bytes (MemAvailable); -1 when it cannot be told.
int64_t AvailableMemory();

}  // namespace platform
