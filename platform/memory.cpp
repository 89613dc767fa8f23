/*
 * Reads the MemAvailable line of /proc/meminfo and turns its kB figure into bytes. The result is
 * -1 when the file or the line is missing.
 */
#include "platform/memory.h"

#include <cstdio>

namespace platform {

int64_t AvailableMemory() {
  FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (!meminfo) return -1;
  char line[256];
  long long kib = -1;
  while (std::fgets(line, sizeof line, meminfo))
    if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) break;
  std::fclose(meminfo);
  return kib < 0 ? -1 : static_cast<int64_t>(kib) * 1024;
}

}  // namespace platform
