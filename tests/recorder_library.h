// A stand-in whitening library for the window's tests: it records each
// call's arguments. GetSkinRawArea fills the mask with kDetected; the
// whitening functions copy the source rows into the result.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kDetected = 7 };

struct RecordedCall {
  char function[40];
  const uint8_t* src;
  uint8_t* dst;
  const uint8_t* mask;
  int32_t width, height, stride, strength;
  int64_t maskBytesAt255;  // mask bytes that held 255 when called
};

// How many calls so far, and the last one.
typedef int32_t (*RecorderCallsFunction)(struct RecordedCall* last);

#ifdef __cplusplus
}
#endif
