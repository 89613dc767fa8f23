// GetMilliseconds: a high-resolution clock reading in milliseconds, as a
// fixed-point number with four decimals held in a signed 64-bit integer
// (the integer 125 stands for 0.0125 ms). Only differences of readings mean
// anything.
#pragma once

#include <cstdint>

namespace platform {

// The operating-system queries behind the clock.
struct ClockQueries {
  // Writes the counter's frequency in counts per second; false when there
  // is no high-resolution counter.
  bool (*frequency)(int64_t* countsPerSecond);
  // Writes the counter's reading.
  void (*counter)(int64_t* counts);
  // Milliseconds since system start, as a 32-bit count.
  uint32_t (*tickCount)();
};

// The system's queries: CLOCK_MONOTONIC in units of 100 ns stands for the
// counter (10,000,000 counts per second), its milliseconds for the tick
// count.
ClockQueries SystemClock();

class MillisecondClock {
 public:
  // Frequency's stored value while the tick count serves instead of the
  // counter: the fixed-point -1.
  static constexpr int64_t kNoCounter = -10000;

  explicit MillisecondClock(ClockQueries queries) : queries_(queries) {}

  // The reading. The frequency is asked for once, at the first reading;
  // after a failed query the tick count serves for good.
  int64_t Read();

  // 0 before the first reading, kNoCounter without a counter, else the
  // counter frequency as the system gave it.
  int64_t Frequency() const { return frequency_; }

 private:
  ClockQueries queries_;
  int64_t frequency_ = 0;
};

// The process's clock over the system's queries.
int64_t GetMilliseconds();

}  // namespace platform
