/*
 * Checks that MillisecondsText writes a count in ten-thousandths as a decimal with at most four
 * places, trailing zeros dropped, using the given separator, for negatives and INT64_MIN too.
 */
#include "window/elapsed_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MillisecondsTextTest, FourDecimalsAtMostWithoutTrailingZeros) {
  struct Case {
    int64_t value;
    const char* dot;
    const char* text;
  };
  // For example, 12345670 with "," gives 1234,567, because the fourth place is zero and is
  // dropped.
  const Case cases[] = {
      {125000, ".", "12.5"},       {30000, ".", "3"},          {480, ".", "0.048"},
      {352791, ".", "35.2791"},    {0, ".", "0"},              {1, ".", "0.0001"},
      {-125000, ".", "-12.5"},     {-1, ".", "-0.0001"},       {123456780000, ".", "12345678"},
      {125000, ",", "12,5"},       {12345670, ",", "1234,567"}, {INT64_MIN, ".", "-922337203685477.5808"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MillisecondsText(c.value, QString::fromLatin1(c.dot)).toStdString(), c.text) << c.value;
}

}  // namespace
