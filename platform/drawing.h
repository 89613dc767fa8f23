// The drawing layer: pixel blocks and the drawing contexts they are selected
// into. Every picture of the tool (an image buffer, a picture box's
// persistent surface) is a Bitmap; drawing reads from and writes into the
// Bitmap that a DrawingContext holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Bytes per row of a 24-bit picture: 3 * width rounded up to a multiple of 4.
// Computed in 64 bits so that no width wraps around.
constexpr int64_t RowBytes(int64_t width) { return (3 * width + 3) & ~int64_t{3}; }

// Zero-filled memory straight from the system: an anonymous mapping, so that
// nothing is written to clear it. Blocks of 2 MiB or more are aligned to and
// asked for in transparent huge pages, which cuts the cost of the first
// touch of a 24-megapixel picture from about 200 ms of page faults to a few.
class ZeroedMemory {
 public:
  ZeroedMemory() = default;
  // `bytes` of zeros; empty (data() null) when the system has no memory.
  explicit ZeroedMemory(size_t bytes);
  ~ZeroedMemory();
  ZeroedMemory(ZeroedMemory&& other) noexcept;
  ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;
  ZeroedMemory(const ZeroedMemory&) = delete;
  ZeroedMemory& operator=(const ZeroedMemory&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() const { return data_; }
  uint8_t* end() const { return data_ + size_; }

 private:
  void Release();
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

// A block of 24-bit pixels: blue, green, red; rows top to bottom, Stride()
// bytes apart; one contiguous block of Height() * Stride() bytes of
// ZeroedMemory, all zero when made.
class Bitmap {
 public:
  // The largest block the layer hands out. Keeps every size and offset, and
  // the pixel count of a picture, inside 32 bits.
  static constexpr int64_t kMaxBytes = int64_t{1} << 32;

  // A new all-black block, or nullptr when the size is not positive, its
  // byte count exceeds kMaxBytes or the system has no memory for it.
  static std::unique_ptr<Bitmap> Create(int32_t width, int32_t height);

  ~Bitmap();
  // Copies of pictures are expensive; every copy in the tool is an explicit call.
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Stride() const { return stride_; }
  size_t ByteCount() const { return static_cast<size_t>(stride_) * static_cast<size_t>(height_); }
  uint8_t* Bits() const { return memory_.data(); }
  uint8_t* Row(int32_t y) const { return memory_.data() + static_cast<ptrdiff_t>(y) * stride_; }

 private:
  Bitmap(int32_t width, int32_t height, int32_t stride, ZeroedMemory memory);

  int32_t width_;
  int32_t height_;
  int32_t stride_;
  ZeroedMemory memory_;
};

// Raster operations: how a copied pixel combines with the one it lands on.
constexpr uint32_t kSrcCopy = 0xCC0020;     // the copy
constexpr uint32_t kSrcPaint = 0xEE0086;    // copy OR destination
constexpr uint32_t kSrcAnd = 0x8800C6;      // copy AND destination
constexpr uint32_t kSrcInvert = 0x660046;   // copy XOR destination
constexpr uint32_t kNotSrcCopy = 0x330008;  // inverted copy
constexpr uint32_t kDstInvert = 0x550009;   // inverted destination
constexpr uint32_t kBlackness = 0x000042;   // black
constexpr uint32_t kWhiteness = 0xFF0062;   // white

// Stretching modes. The layer always shrinks by dropping whole rows and
// columns (and grows by repeating them), never blending; the mode is kept
// so that it can be read back.
constexpr int kBlackOnWhite = 1;
constexpr int kColorOnColor = 3;

// A drawing context. A new context holds no bitmap; Select() makes a bitmap
// the one that the context draws into and copies from.
class DrawingContext {
 public:
  DrawingContext();
  ~DrawingContext();
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  // Selects `bitmap` (which may be null) and returns the one held before.
  // The context never owns its bitmap.
  Bitmap* Select(Bitmap* bitmap);
  Bitmap* Selected() const { return selected_; }

  int StretchMode() const { return stretchMode_; }
  // Sets the stretching mode and returns the one set before.
  int SetStretchMode(int mode);

 private:
  Bitmap* selected_ = nullptr;
  int stretchMode_ = kBlackOnWhite;
};

// Copies the width x height block at (srcX, srcY) of `source` to (x, y) of
// `dest`, combined by `rop`. A negative width or height runs left of x (or
// above y) in both contexts. Parts outside either bitmap are left out.
// False when a context holds no bitmap or the raster operation is unknown.
bool BlockCopy(DrawingContext* dest, int32_t x, int32_t y, int32_t width, int32_t height,
               const DrawingContext* source, int32_t srcX, int32_t srcY, uint32_t rop);

// Copies the source rectangle into the destination rectangle, scaled to fit
// by dropping or repeating whole rows and columns. Where the signs of the
// two extents on an axis differ, the picture is mirrored on that axis; a
// negative extent runs left of (or above) its origin. Only the pixels that
// land inside the destination bitmap are computed. False as for BlockCopy,
// or for an extent of 0.
bool StretchCopy(DrawingContext* dest, int32_t x, int32_t y, int32_t width, int32_t height,
                 const DrawingContext* source, int32_t srcX, int32_t srcY, int32_t srcWidth,
                 int32_t srcHeight, uint32_t rop);

// Paints every pixel of `bitmap` in one colour, given as 0xRRGGBB.
void FillBitmap(Bitmap& bitmap, uint32_t rgb);

// How many contexts and bitmaps the layer has made and freed since the
// process started: the layer's own object table, read by diagnostics and
// tests to show that every object is given back exactly once.
struct ResourceCounts {
  int64_t contextsMade;
  int64_t contextsFreed;
  int64_t bitmapsMade;
  int64_t bitmapsFreed;
};
ResourceCounts CountResources();

}  // namespace platform
