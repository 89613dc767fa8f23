// The fit rectangle and the elapsed-time text on arbitrary numbers,
// against their rules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fit.h"
#include "window/elapsed_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

int64_t Read64(const uint8_t* data, size_t size, size_t at) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = v << 8 | (at + i < size ? data[at + i] : 0);
  return static_cast<int64_t>(v);
}

// The time text by its definition, independently of the code under test.
std::string Reference(int64_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char text[64];
  std::snprintf(text, sizeof text, "%s%llu.%04llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 10000),
                static_cast<unsigned long long>(magnitude % 10000));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t value = Read64(data, size, 0);
  Check(MillisecondsText(value, QStringLiteral(".")).toStdString() == Reference(value));

  const auto sw = static_cast<int32_t>(static_cast<uint64_t>(Read64(data, size, 8)) % 0x80000000u);
  const auto sh = static_cast<int32_t>(static_cast<uint64_t>(Read64(data, size, 16)) % 0x80000000u);
  const int32_t bw = 1 + static_cast<int32_t>(static_cast<uint64_t>(Read64(data, size, 24)) % 32766);
  const int32_t bh = 1 + static_cast<int32_t>(static_cast<uint64_t>(Read64(data, size, 32)) % 32766);
  int32_t x, y, w, h;
  platform::FitToBox(sw, sh, bw, bh, x, y, w, h);  // cannot overflow for boxes below 32767
  if (sw <= bw && sh <= bh) {
    Check(w == sw && h == sh);
  } else {
    // One side meets the box; the other stays within it, one over at most.
    Check((w == bw && h >= 0 && h <= bh + 1) || (h == bh && w >= 0 && w <= bw + 1));
  }
  Check(x == (bw - w) / 2 && y == (bh - h) / 2);
  return 0;
}
