/*
 * Decodes a BMP file from memory into a Cimage's top-down blue, green, red buffer. Bytes gives
 * bounds-checked little-endian reads over the file. ReadBmp parses the header and derives the
 * channel masks and the palette. It then checks the size and makes the buffer before any pixel is
 * read. Run-length data goes to DecodeRunLength. Uncompressed rows are converted here, through
 * Palette for indexed pixels and Channel for bit fields.
 */
#include "image/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

class Bytes {
 public:
  explicit Bytes(const QByteArray& data)
      : data_(reinterpret_cast<const uint8_t*>(data.constData())), size_(static_cast<size_t>(data.size())) {}
  // Written as n <= size_ - at so that a large `at` or `n` cannot wrap around; Has(size_, 0) is
  // true.
  bool Has(size_t at, size_t n) const { return at <= size_ && n <= size_ - at; }
  // A read past the end gives 0 rather than failing, so multi-byte reads near the end come back
  // zero-filled.
  uint8_t U8(size_t at) const { return Has(at, 1) ? data_[at] : 0; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  // Unchecked: callers test Has for the whole range first.
  const uint8_t* At(size_t at) const { return data_ + at; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// One channel of a bit-field pixel, scaled to 0..255 (0 for an empty mask).
struct Channel {
  // For mask 0x7C00: shift 10, max 31.
  explicit Channel(uint32_t mask) : mask(mask), shift(mask ? std::countr_zero(mask) : 0) {
    max = mask >> shift;
  }
  uint8_t operator()(uint32_t pixel) const {
    if (!mask) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    // Rounds to the nearest 0..255 value: with max 31, a field of 31 gives (7905 + 15) / 31 = 255
    // and 16 gives (4080 + 15) / 31 = 132.
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
  uint32_t mask;
  int shift;
  uint32_t max;
};

struct Palette {
  std::vector<std::array<uint8_t, 3>> colours;  // blue, green, red
  void Put(uint8_t* to, uint32_t index) const {
    // An index past the palette's end is black.
    if (index < colours.size()) std::memcpy(to, colours[index].data(), 3);
  }
};

// Run-length coded pixels, bottom row first: pixels that the codes skip
// keep the buffer's black.
bool DecodeRunLength(const Bytes& in, size_t at, bool fourBit, const Palette& palette, Cimage& image) {
  const int32_t w = image.Width(), h = image.Height();
  int32_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](uint32_t index) {
    // Rows are flipped to the buffer's top-down order, and pixels outside the picture are dropped
    // but still advance x.
    if (x < w && y < h) palette.Put(image.Pointer() + int64_t{h - 1 - y} * image.Stride() + 3 * x, index);
    ++x;
  };
  while (in.Has(at, 2)) {
    const uint8_t count = in.U8(at), value = in.U8(at + 1);
    at += 2;
    if (count > 0) {
      // In 4-bit mode the run repeats the byte's two nibbles alternately, high first: count 3 with
      // 0x12 puts 1, 2, 1.
      for (int i = 0; i < count; ++i) put(fourBit ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move right and up
      // A delta moves the position without writing, so the skipped pixels stay black.
      if (!in.Has(at, 2)) return false;
      x += in.U8(at);
      y += in.U8(at + 1);
      at += 2;
    } else {  // `value` pixels as they stand, padded to 16 bits
      const size_t bytes = fourBit ? (value + 1u) / 2 : value;
      if (!in.Has(at, bytes)) return false;
      for (int i = 0; i < value; ++i) {
        const uint8_t b = in.U8(at + (fourBit ? static_cast<size_t>(i / 2) : static_cast<size_t>(i)));
        put(fourBit ? (i % 2 == 0 ? b >> 4 : b & 15) : b);
      }
      // Advances to the next 16-bit boundary: 5 four-bit pixels take 3 bytes and move `at` by 4.
      at += (bytes + 1) & ~size_t{1};
    }
    // Once every row is done, any trailing codes are ignored.
    if (y >= h) return true;
  }
  return y >= h;  // data that ends early is a broken file, unless every row is done
}

}  // namespace

bool IsBmp(const QByteArray& bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

bool ReadBmp(const QByteArray& data, Cimage& image, const Cimage::SizeCheck& check) {
  const Bytes in(data);
  // 26 bytes cover every field of the 12-byte header, so that branch reads without further checks.
  if (!IsBmp(data) || !in.Has(0, 26)) return false;
  const uint32_t pixelsAt = in.U32(10);
  const uint32_t header = in.U32(14);
  int64_t width, height;
  uint32_t bits, compression = kRgb, used = 0;
  size_t paletteEntry = 4;
  // A height is signed, and negative means the rows are stored top-down.
  if (header == 12) {  // the oldest header: 16-bit sizes, 3-byte palette entries
    width = in.U16(18);
    height = static_cast<int16_t>(in.U16(20));
    bits = in.U16(24);
    paletteEntry = 3;
  } else if (header >= 40 && in.Has(14, header)) {
    width = static_cast<int32_t>(in.U32(18));
    height = static_cast<int32_t>(in.U32(22));
    bits = in.U16(28);
    compression = in.U32(30);
    // The count of palette colours used: 0 means the full 2^bits.
    used = in.U32(46);
  } else {
    return false;
  }
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;

  // Bit fields: inside a header of 52 bytes or more, else right after it.
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  size_t paletteAt = 14 + header;
  // The masks sit at file offset 54, right after the 40-byte header. For header 40 they push the
  // palette back by 12 or 16 bytes. Alpha is read from a header of 56 or more even under plain bit
  // fields.
  if (compression == kBitFields || compression == kAlphaBitFields) {
    if (bits != 16 && bits != 32) return false;
    const int count = compression == kAlphaBitFields ? 4 : 3;
    for (int i = 0; i < 4; ++i)
      if (i < count || header >= 56) masks[i] = in.U32(54 + 4 * static_cast<size_t>(i));
    if (header == 40) paletteAt += 4 * static_cast<size_t>(count);
  } else if (compression == kRgb && bits == 16) {
    // Uncompressed 16-bit is 5-5-5 and 32-bit is 8-8-8 with the top byte unused.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (compression == kRgb && bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  } else if (compression == kRle8 ? bits != 8 : compression == kRle4 ? bits != 4 : compression != kRgb) {
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // Run-length data is only accepted bottom-up.
  if ((compression == kRle8 || compression == kRle4) && topDown) return false;

  Palette palette;
  if (bits <= 8) {
    // A `used` count above 2^bits is ignored. Entries cut off by the file's end are left out, so
    // their indices turn black.
    const size_t entries = used && used <= (1u << bits) ? used : (1u << bits);
    for (size_t i = 0; i < entries && in.Has(paletteAt + i * paletteEntry, 3); ++i) {
      const uint8_t* e = in.At(paletteAt + i * paletteEntry);
      palette.colours.push_back({e[0], e[1], e[2]});
    }
  }

  // The check runs before any memory is taken for the picture.
  if (check && !check(static_cast<int32_t>(width), static_cast<int32_t>(height))) return false;
  if (!image.CreateNewImage(static_cast<int32_t>(width), static_cast<int32_t>(height))) return false;
  if (compression == kRle8 || compression == kRle4) {
    if (DecodeRunLength(in, pixelsAt, compression == kRle4, palette, image)) return true;
    image.DisposeResource();
    return false;
  }

  // Rows are padded to 4 bytes: 24 bits by 5 pixels gives (120 + 31) / 32 * 4 = 16 bytes.
  const size_t rowBytes = static_cast<size_t>((bits * width + 31) / 32 * 4);
  // One check for all rows lets the loops below read through At without bounds tests.
  if (!in.Has(pixelsAt, rowBytes * static_cast<size_t>(height))) {
    image.DisposeResource();  // pixel data cut short
    return false;
  }
  auto pixelAt = [&](const uint8_t* s, int64_t x) {
    return bits == 16 ? uint32_t{s[2 * x]} | uint32_t{s[2 * x + 1]} << 8
                      : uint32_t{s[4 * x]} | uint32_t{s[4 * x + 1]} << 8 | uint32_t{s[4 * x + 2]} << 16 |
                            uint32_t{s[4 * x + 3]} << 24;
  };
  // Writers often leave an alpha channel all 0 unused: such a picture is opaque.
  if (masks[3]) {
    bool anyAlpha = false;
    // Stops at the first pixel with a nonzero alpha.
    for (int64_t row = 0; row < height && !anyAlpha; ++row)
      for (int64_t x = 0; x < width && !anyAlpha; ++x)
        anyAlpha = (pixelAt(in.At(pixelsAt + static_cast<size_t>(row) * rowBytes), x) & masks[3]) != 0;
    if (!anyAlpha) masks[3] = 0;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* s = in.At(pixelsAt + static_cast<size_t>(row) * rowBytes);
    // Bottom-up files store the picture's last row first.
    uint8_t* d = image.Pointer() + (topDown ? row : height - 1 - row) * image.Stride();
    for (int64_t x = 0; x < width; ++x, d += 3) {
      switch (bits) {
        case 1: palette.Put(d, (s[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: palette.Put(d, x % 2 == 0 ? s[x / 2] >> 4 : s[x / 2] & 15); break;
        case 8: palette.Put(d, s[x]); break;
        // 24-bit pixels are already in blue, green, red order and are copied as they stand.
        case 24: std::memcpy(d, s + 3 * x, 3); break;
        default: {
          const uint32_t p = pixelAt(s, x);
          d[0] = blue(p), d[1] = green(p), d[2] = red(p);
          if (masks[3]) {  // blended over black
            const uint32_t a = alpha(p);
            // Premultiplies by alpha with rounding: a = 128 and 200 give (25600 + 127) / 255 =
            // 100.
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((d[c] * a + 127) / 255);
          }
        }
      }
    }
  }
  return true;
}
