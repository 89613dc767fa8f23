/*
 * Drives platform::MillisecondClock through the three query functions in platform::ClockQueries:
 * frequency, counter and tick count. Fake answers them from static fields that each test sets. The
 * readings the tests expect are in units of 1/10000 ms. The frequency is asked for on the first
 * Read, only once, and Frequency() returns 0 until then. If that query reports no counter, the
 * clock uses the tick count from then on.
 */
#include "platform/timer.h"

#include <gtest/gtest.h>

namespace {

// A counter and tick count that the tests set, and a count of frequency
// queries.
struct Fake {
  // These fields are static because the lambdas in Queries capture nothing. Their values carry
  // over between tests, so each test sets the ones it relies on.
  static inline int64_t frequency = 0;
  static inline bool hasCounter = true;
  static inline int64_t counter = 0;
  static inline uint32_t ticks = 0;
  static inline int frequencyQueries = 0;

  static platform::ClockQueries Queries() {
    // Resets for each new clock, so a test counts only its own clock's queries.
    frequencyQueries = 0;
    return {[](int64_t* f) {
              ++frequencyQueries;
              *f = frequency;
              return hasCounter;
            },
            [](int64_t* c) { *c = counter; }, [] { return ticks; }};
  }
};

TEST(MillisecondClockTest, ThreeMillionCountsPerSecond) {
  Fake::frequency = 3000000, Fake::hasCounter = true;
  platform::MillisecondClock clock(Fake::Queries());
  EXPECT_EQ(clock.Frequency(), 0);
  Fake::counter = 1;
  // One count at 3 MHz is 3.333 units, so the result is rounded to nearest. 3,000,000 counts are
  // one second, or 10,000,000 units.
  EXPECT_EQ(clock.Read(), 3);  // 0.0003 ms, from 3.333...
  EXPECT_EQ(clock.Frequency(), 3000000);
  Fake::counter = 2;
  EXPECT_EQ(clock.Read(), 7);  // 0.0007 ms, from 6.666...
  Fake::counter = 3000000;
  EXPECT_EQ(clock.Read(), 1000 * 10000);
  EXPECT_EQ(Fake::frequencyQueries, 1) << "the frequency is asked for once";
}

TEST(MillisecondClockTest, TenMegahertzReadingEqualsTheCount) {
  Fake::frequency = 10000000, Fake::hasCounter = true;
  platform::MillisecondClock clock(Fake::Queries());
  for (int64_t c : {int64_t{0}, int64_t{1}, int64_t{5000}, int64_t{123456789}, int64_t{8640000000000}}) {
    Fake::counter = c;
    EXPECT_EQ(clock.Read(), c);
  }
  Fake::counter = 1000000;
  const int64_t start = clock.Read();
  Fake::counter += 5000;  // half a millisecond later
  EXPECT_EQ(clock.Read() - start, 5000);
}

TEST(MillisecondClockTest, WithoutACounterTheTickCountServesForGood) {
  Fake::hasCounter = false;
  platform::MillisecondClock clock(Fake::Queries());
  Fake::ticks = 1234;
  // Ticks are milliseconds: 1234 × 10000.
  EXPECT_EQ(clock.Read(), 12340000);
  EXPECT_EQ(clock.Frequency(), platform::MillisecondClock::kNoCounter);
  Fake::hasCounter = true;
  Fake::ticks = 1235;
  EXPECT_EQ(clock.Read(), 12350000);
  EXPECT_EQ(Fake::frequencyQueries, 1) << "a failed query is not repeated";

  // At and above 2^31 the count is negative, and differences still hold.
  Fake::ticks = 0x80000000u;
  const int64_t first = clock.Read();
  EXPECT_EQ(first, -2147483648LL * 10000);
  Fake::ticks = 0x80000000u + 250;
  EXPECT_EQ(clock.Read() - first, 250 * 10000);
}

TEST(MillisecondClockTest, HugeReadingsDoNotFail) {
  Fake::frequency = 3000000000, Fake::hasCounter = true;
  platform::MillisecondClock clock(Fake::Queries());
  Fake::counter = INT64_MAX;
  (void)clock.Read();  // unspecified value; must not trap, even under the sanitizers
  Fake::counter = 9000000000000000;
  // 9e15 / 3e9 = 3e6 s, which is 3e9 ms, or 3e13 units.
  EXPECT_EQ(clock.Read(), 30000000000000);  // 3,000,000,000 ms
}

TEST(MillisecondClockTest, SystemClockRunsForward) {
  // Uses the real clock: it should be positive and never go backwards between two calls.
  const int64_t first = platform::GetMilliseconds();
  const int64_t second = platform::GetMilliseconds();
  EXPECT_GT(first, 0);
  EXPECT_GE(second, first);
}

}  // namespace

