#pragma once

#include <QString>
#include <cstdint>

// A millisecond value (ten-thousandths of a millisecond in an integer) as
// plain text: an optional minus sign, the integer digits without grouping,
// then, only when the fraction is not zero, the decimal separator and the
// fraction's digits without trailing zeros. 125000 gives "12.5", 30000 "3",
// 480 "0.048".
QString MillisecondsText(int64_t value, const QString& decimalPoint);
