/*
 * Implements the drawing layer. ZeroedMemory owns an anonymous mapping of zeros, and large blocks
 * are aligned for huge pages. Bitmap::Create checks a size, maps its bytes and hands them to a
 * private constructor, and a DrawingContext only points at the bitmap selected into it.
 * StretchCopy, which BlockCopy calls with equal extents, clips the destination span to the
 * destination bitmap, maps each visible column and row to a source one, and combines bytes through
 * the raster operation's function, with a memcpy path for unscaled plain copies. The constructors
 * and destructors of bitmaps and contexts bump atomics that CountResources reports.
 */
#include "platform/drawing.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {
namespace {

// These are bumped only by the Bitmap and DrawingContext constructors and destructors below. Made
// minus freed is the number of objects still alive.
std::atomic<int64_t> contextsMade{0};
std::atomic<int64_t> contextsFreed{0};
std::atomic<int64_t> bitmapsMade{0};
std::atomic<int64_t> bitmapsFreed{0};

constexpr size_t kHugePage = size_t{2} << 20;

// Maps `bytes` of zero-filled memory. Blocks of a huge page or more are
// aligned to a huge-page boundary, so that the kernel can back all of them
// with huge pages; the unaligned head and tail of the mapping go back at once.
uint8_t* MapZeroed(size_t bytes, size_t* mapped) {
  const bool huge = bytes >= kHugePage;
  // The extra huge page of slack makes sure that a 2 MiB boundary with `bytes` after it lies
  // inside the mapping.
  const size_t length = huge ? bytes + kHugePage : bytes;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* base = static_cast<uint8_t*>(p);
  if (!huge) {
    *mapped = length;
    return base;
  }
  const auto address = reinterpret_cast<uintptr_t>(base);
  const uintptr_t aligned = (address + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  const size_t head = aligned - address;
  // Example: 9,000,000 bytes map 11,097,152, and body is 9,003,008 (whole 4096-byte pages). With a
  // head of 4096, the tail given back is 2,090,048.
  const size_t body = (bytes + 4095) & ~size_t{4095};
  if (head > 0) munmap(base, head);
  const size_t tail = length - head - body;
  if (tail > 0) munmap(base + head + body, tail);
  auto* bits = base + head;
  // This is only a hint. The memory is usable and zero whether or not the kernel backs it with
  // huge pages.
  madvise(bits, body, MADV_HUGEPAGE);
  *mapped = body;
  return bits;
}

}  // namespace

ZeroedMemory::ZeroedMemory(size_t bytes) {
  // Zero bytes map nothing. A failed mapping also leaves data_ null and size_ 0, which is what
  // empty() reports.
  if (bytes == 0) return;
  data_ = MapZeroed(bytes, &mapped_);
  size_ = data_ ? bytes : 0;
}

ZeroedMemory::~ZeroedMemory() { Release(); }

// A move leaves the source null with zero sizes, so its destructor unmaps nothing and the mapping
// is freed exactly once.
ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void ZeroedMemory::Release() {
  // Unmaps the span that MapZeroed kept (mapped_), not size_. For large blocks, mapped_ is the
  // page-rounded body.
  if (data_) munmap(data_, mapped_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

std::unique_ptr<Bitmap> Bitmap::Create(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t stride = RowBytes(width);
  // The check runs in 64 bits, row first. With stride and height each at most INT32_MAX, their
  // product stays below 2^62. Example: width 1 gives stride 4, so 2^30 rows is exactly kMaxBytes
  // and allowed, while 2^30 + 1 rows is refused.
  if (stride > INT32_MAX || stride * height > kMaxBytes) return nullptr;
  ZeroedMemory memory(static_cast<size_t>(stride * height));
  if (memory.empty()) return nullptr;
  return std::unique_ptr<Bitmap>(new Bitmap(width, height, static_cast<int32_t>(stride), std::move(memory)));
}

Bitmap::Bitmap(int32_t width, int32_t height, int32_t stride, ZeroedMemory memory)
    : width_(width), height_(height), stride_(stride), memory_(std::move(memory)) {
  ++bitmapsMade;
}

Bitmap::~Bitmap() { ++bitmapsFreed; }

DrawingContext::DrawingContext() { ++contextsMade; }

DrawingContext::~DrawingContext() { ++contextsFreed; }

// Only swaps the pointer: nothing is counted, owned or freed. The caller keeps the bitmap alive
// while it is selected.
Bitmap* DrawingContext::Select(Bitmap* bitmap) {
  Bitmap* previous = selected_;
  selected_ = bitmap;
  return previous;
}

int DrawingContext::SetStretchMode(int mode) {
  const int previous = stretchMode_;
  stretchMode_ = mode;
  return previous;
}

namespace {

// Holds the product (2t + 1) * srcLength in Axis::Source. With 32-bit extents this product comes
// close to 2^63.
__extension__ typedef __int128 Wide;

using Combine = uint8_t (*)(uint8_t source, uint8_t dest);

// Captureless lambdas convert to plain function pointers. Any other code yields nullptr, which
// StretchCopy turns into false.
Combine CombineFor(uint32_t rop) {
  switch (rop) {
    case kSrcCopy: return [](uint8_t s, uint8_t) { return s; };
    case kSrcPaint: return [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(s | d); };
    case kSrcAnd: return [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(s & d); };
    case kSrcInvert: return [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(s ^ d); };
    case kNotSrcCopy: return [](uint8_t s, uint8_t) { return static_cast<uint8_t>(~s); };
    case kDstInvert: return [](uint8_t, uint8_t d) { return static_cast<uint8_t>(~d); };
    case kBlackness: return [](uint8_t, uint8_t) { return uint8_t{0}; };
    case kWhiteness: return [](uint8_t, uint8_t) { return uint8_t{255}; };
    default: return nullptr;
  }
}

// One axis of a stretched copy: the destination span [start, start + length)
// and, for each of its positions, the source position it takes.
struct Axis {
  int64_t start, length, srcStart, srcLength;
  bool mirrored;

  Axis(int64_t at, int64_t extent, int64_t srcAt, int64_t srcExtent)
      : start(at), length(extent), srcStart(srcAt), srcLength(srcExtent), mirrored(false) {
    // A negative extent moves the start back by its size and flips the direction. Negative
    // destination and source extents cancel out. Example: at 10 with extent -4 gives start 6,
    // length 4, mirrored.
    if (length < 0) start += length, length = -length, mirrored = !mirrored;
    if (srcLength < 0) srcStart += srcLength, srcLength = -srcLength, mirrored = !mirrored;
  }
  // The source position for destination position `at` (the sample at the
  // centre of the destination pixel).
  int64_t Source(int64_t at) const {
    int64_t t = at - start;
    if (mirrored) t = length - 1 - t;
    // Centre sampling with a truncating divide, where t is in [0, length). Example: length 4 with
    // srcLength 2 gives sources 0, 0, 1, 1. Length 2 with srcLength 4 gives 1 and 3, dropping
    // source columns 0 and 2.
    return srcStart + static_cast<int64_t>(static_cast<Wide>(2 * t + 1) * srcLength / (2 * length));
  }
  // With equal lengths the formula reduces to srcStart + t, because (2t + 1) / 2 truncates to t.
  bool OneToOne() const { return !mirrored && length == srcLength; }
};

}  // namespace

bool StretchCopy(DrawingContext* dest, int32_t x, int32_t y, int32_t width, int32_t height,
                 const DrawingContext* source, int32_t srcX, int32_t srcY, int32_t srcWidth,
                 int32_t srcHeight, uint32_t rop) {
  if (!dest || !source || !dest->Selected() || !source->Selected()) return false;
  const Combine combine = CombineFor(rop);
  if (!combine || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return false;
  Bitmap& to = *dest->Selected();
  const Bitmap& from = *source->Selected();
  const Axis across(x, width, srcX, srcWidth);
  const Axis down(y, height, srcY, srcHeight);

  // The destination columns and rows that lie inside the destination bitmap.
  const int64_t left = std::max<int64_t>(across.start, 0);
  const int64_t right = std::min<int64_t>(across.start + across.length, to.Width());
  const int64_t top = std::max<int64_t>(down.start, 0);
  const int64_t bottom = std::min<int64_t>(down.start + down.length, to.Height());
  // A rectangle wholly outside the destination bitmap counts as success and draws nothing.
  if (left >= right || top >= bottom) return true;

  // Source column of each visible destination column; -1 outside the source.
  std::vector<int32_t> columns(static_cast<size_t>(right - left));
  for (int64_t c = left; c < right; ++c) {
    const int64_t s = across.Source(c);
    columns[static_cast<size_t>(c - left)] = s >= 0 && s < from.Width() ? static_cast<int32_t>(s) : -1;
  }
  // Only kSrcCopy can skip the combiner. Rows may still be scaled or mirrored, because each row
  // goes through down.Source either way.
  const bool plainCopy = rop == kSrcCopy && across.OneToOne();
  for (int64_t r = top; r < bottom; ++r) {
    const int64_t sr = down.Source(r);
    // Rows whose source lies outside the source bitmap keep their destination bytes.
    if (sr < 0 || sr >= from.Height()) continue;
    const uint8_t* in = from.Row(static_cast<int32_t>(sr));
    uint8_t* out = to.Row(static_cast<int32_t>(r));
    if (plainCopy) {
      // Columns map one to one: copy the run that the source holds.
      int64_t c0 = left, c1 = right;
      while (c0 < c1 && columns[static_cast<size_t>(c0 - left)] < 0) ++c0;
      while (c1 > c0 && columns[static_cast<size_t>(c1 - 1 - left)] < 0) --c1;
      // When columns map one to one, the valid source columns form one contiguous run. After the
      // -1 ends are trimmed, that run is a single memcpy of 3 bytes per pixel.
      if (c0 < c1)
        std::memcpy(out + 3 * c0, in + 3 * static_cast<int64_t>(columns[static_cast<size_t>(c0 - left)]),
                    static_cast<size_t>(3 * (c1 - c0)));
      continue;
    }
    for (int64_t c = left; c < right; ++c) {
      const int32_t sc = columns[static_cast<size_t>(c - left)];
      if (sc < 0) continue;
      const uint8_t* p = in + 3 * static_cast<int64_t>(sc);
      uint8_t* q = out + 3 * c;
      q[0] = combine(p[0], q[0]);
      q[1] = combine(p[1], q[1]);
      q[2] = combine(p[2], q[2]);
    }
  }
  return true;
}

bool BlockCopy(DrawingContext* dest, int32_t x, int32_t y, int32_t width, int32_t height,
               const DrawingContext* source, int32_t srcX, int32_t srcY, uint32_t rop) {
  // Equal extents carry the same sign on both sides, so the copy is neither scaled nor mirrored.
  return StretchCopy(dest, x, y, width, height, source, srcX, srcY, width, height, rop);
}

void FillBitmap(Bitmap& bitmap, uint32_t rgb) {
  // Splits 0xRRGGBB into the memory order blue, green, red: 0x123456 gives {0x56, 0x34, 0x12}.
  const uint8_t pixel[3] = {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                            static_cast<uint8_t>(rgb >> 16)};
  uint8_t* first = bitmap.Row(0);
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
  // Builds row 0 pixel by pixel, then copies it to every other row. The padding bytes at the end
  // of each row keep their value.
  for (size_t i = 0; i < rowBytes; ++i) first[i] = pixel[i % 3];
  for (int32_t y = 1; y < bitmap.Height(); ++y) std::memcpy(bitmap.Row(y), first, rowBytes);
}

ResourceCounts CountResources() {
  return {contextsMade.load(), contextsFreed.load(), bitmapsMade.load(), bitmapsFreed.load()};
}

}  // namespace platform
