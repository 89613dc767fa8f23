#include "platform/timer.h"

#include <time.h>

#include <cmath>

namespace platform {
namespace {

int64_t Monotonic100ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

}  // namespace

ClockQueries SystemClock() {
  return {[](int64_t* countsPerSecond) {
            *countsPerSecond = 10000000;
            return true;
          },
          [](int64_t* counts) { *counts = Monotonic100ns(); },
          [] { return static_cast<uint32_t>(Monotonic100ns() / 10000); }};
}

int64_t MillisecondClock::Read() {
  if (frequency_ == 0 && !queries_.frequency(&frequency_)) frequency_ = kNoCounter;
  if (frequency_ == kNoCounter) return int64_t{static_cast<int32_t>(queries_.tickCount())} * 10000;
  int64_t count = 0;
  queries_.counter(&count);
  // The product wraps instead of overflowing for readings beyond about
  // 9.2e15 counts, decades of uptime at 10 MHz.
  const auto product = static_cast<int64_t>(static_cast<uint64_t>(count) * 1000u);
  const double a = static_cast<double>(product) / 10000;
  const double f = static_cast<double>(frequency_) / 10000;
  const double q = a / f * 10000;
  if (!(std::fabs(q) < 9.2e18)) return 0;
  return std::llrint(q);  // to nearest, ties to even
}

int64_t GetMilliseconds() {
  static MillisecondClock clock(SystemClock());
  return clock.Read();
}

}  // namespace platform
