#include "platform/fit.h"

#include <gtest/gtest.h>

#include "platform/rounding.h"

namespace {

struct FitCase {
  int32_t w, h, x, y, fw, fh;
};

TEST(FitToBoxTest, TheWorkedTable) {
  const FitCase table[] = {
      {500, 300, 50, 150, 500, 300},  // fits, unscaled
      {600, 600, 0, 0, 600, 600},     // fits exactly
      {640, 480, 0, 75, 600, 450},    // 450, even
      {1000, 800, 0, 60, 600, 480},   {1000, 801, 0, 59, 600, 481},  // 480.6 goes up
      {1000, 805, 0, 58, 600, 484},   // 483 is odd, goes to 484
      {1920, 1080, 0, 131, 600, 338}, // 337.5 goes up
      {800, 1000, 60, 0, 480, 600},   // height bound
      {615, 750, 54, 0, 492, 600},    // 615 * 0.8 is exactly 492 in doubles
      {601, 600, 0, 0, 600, 600},     {601, 1, 0, 299, 600, 1},
      {1000, 1000, 0, 0, 600, 600},   // equal ratios bind the height
      {1101, 1101, 0, 0, 601, 600},   // just above 600 in doubles
      {0, 0, 300, 300, 0, 0},         {0, 700, 300, 0, 0, 600},      {700, 0, 0, 300, 600, 0},
      {599, 10, 0, 295, 599, 10},     // a gap of 1 gives 0
  };
  for (const FitCase& c : table) {
    int32_t x = -1, y = -1, fw = -1, fh = -1;
    platform::FitToBox(c.w, c.h, 600, 600, x, y, fw, fh);
    EXPECT_EQ(x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(y, c.y) << c.w << "x" << c.h;
    EXPECT_EQ(fw, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(fh, c.fh) << c.w << "x" << c.h;
  }
}

TEST(FitToBoxTest, ASideBeyondSixteenBitsOverflows) {
  int32_t x, y, w, h;
  EXPECT_THROW(platform::FitToBox(50000, 50000, 40000, 40000, x, y, w, h), platform::Overflow);
  EXPECT_NO_THROW(platform::FitToBox(50000, 50000, 32766, 32766, x, y, w, h));
  EXPECT_EQ(w, 32766);
}

}  // namespace
