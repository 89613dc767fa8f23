// Conversions of floating-point values to integers: rounded to the nearest,
// ties to the even integer; a value outside the target's range is the
// failure Overflow.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace platform {

class Overflow : public std::overflow_error {
 public:
  Overflow() : std::overflow_error("Overflow") {}
};

inline int32_t RoundToInt32(double value) {
  const double r = std::nearbyint(value);  // the default rounding mode: ties to even
  if (!(r >= INT32_MIN && r <= INT32_MAX)) throw Overflow();
  return static_cast<int32_t>(r);
}

inline int16_t RoundToInt16(double value) {
  const double r = std::nearbyint(value);
  if (!(r >= INT16_MIN && r <= INT16_MAX)) throw Overflow();
  return static_cast<int16_t>(r);
}

}  // namespace platform
