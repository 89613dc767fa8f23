// A BMP reader: 1, 4 and 8-bit palettes, run-length coding (pixels it
// skips stay black), 16 and 32-bit bit fields (alpha blended over black),
// 24-bit, bottom-up and top-down rows, and every header size in use.
#pragma once

#include <QByteArray>

#include "image/cimage.h"

bool IsBmp(const QByteArray& bytes);

// Decodes a BMP file held in `bytes` into a new buffer of `image`. False
// when the file is not a BMP this reader knows, its size is refused, or its
// pixel data is cut short (then `image` is Empty).
bool ReadBmp(const QByteArray& bytes, Cimage& image, const Cimage::SizeCheck& check);
