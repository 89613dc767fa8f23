#include "platform/drawing.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>

namespace platform {
namespace {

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
  const size_t body = (bytes + 4095) & ~size_t{4095};
  if (head > 0) munmap(base, head);
  const size_t tail = length - head - body;
  if (tail > 0) munmap(base + head + body, tail);
  auto* bits = base + head;
  madvise(bits, body, MADV_HUGEPAGE);
  *mapped = body;
  return bits;
}

}  // namespace

std::unique_ptr<Bitmap> Bitmap::Create(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t stride = RowBytes(width);
  if (stride > INT32_MAX || stride * height > kMaxBytes) return nullptr;
  size_t mapped = 0;
  uint8_t* bits = MapZeroed(static_cast<size_t>(stride * height), &mapped);
  if (bits == nullptr) return nullptr;
  return std::unique_ptr<Bitmap>(
      new Bitmap(width, height, static_cast<int32_t>(stride), bits, mapped));
}

Bitmap::Bitmap(int32_t width, int32_t height, int32_t stride, uint8_t* bits, size_t mapped)
    : width_(width), height_(height), stride_(stride), bits_(bits), mapped_(mapped) {
  ++bitmapsMade;
}

Bitmap::~Bitmap() {
  munmap(bits_, mapped_);
  ++bitmapsFreed;
}

DrawingContext::DrawingContext() { ++contextsMade; }

DrawingContext::~DrawingContext() { ++contextsFreed; }

Bitmap* DrawingContext::Select(Bitmap* bitmap) {
  Bitmap* previous = selected_;
  selected_ = bitmap;
  return previous;
}

void FillBitmap(Bitmap& bitmap, uint32_t rgb) {
  const uint8_t pixel[3] = {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                            static_cast<uint8_t>(rgb >> 16)};
  uint8_t* first = bitmap.Row(0);
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
  for (size_t i = 0; i < rowBytes; ++i) first[i] = pixel[i % 3];
  for (int32_t y = 1; y < bitmap.Height(); ++y) std::memcpy(bitmap.Row(y), first, rowBytes);
}

ResourceCounts CountResources() {
  return {contextsMade.load(), contextsFreed.load(), bitmapsMade.load(), bitmapsFreed.load()};
}

}  // namespace platform
