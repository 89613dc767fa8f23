#include "image/cimage.h"

#include <algorithm>

Cimage::~Cimage() { DisposeResource(); }

bool Cimage::CreateNewImage(int32_t Width, int32_t Height) {
  if (Width <= 0 || Height <= 0) return false;
  DisposeResource();
  // The row length is stored before anything is made, also for a size that
  // is then refused; a row too long for 32 bits is stored as 0.
  const int64_t stride = platform::RowBytes(Width);
  Stride_ = stride <= INT32_MAX ? static_cast<int32_t>(stride) : 0;
  hdc_ = std::make_unique<platform::DrawingContext>();
  handle_ = platform::Bitmap::Create(Width, Height);
  if (!handle_) return false;  // Half-made: a context without pixels.
  Pointer_ = handle_->Bits();
  OldBitmap_ = hdc_->Select(handle_.get());
  Height_ = Height;
  Width_ = Width;
  Pixels_ = std::span<uint8_t>(Pointer_, handle_->ByteCount());
  return true;
}

std::unique_ptr<Cimage> Cimage::Clone() const {
  auto copy = std::make_unique<Cimage>();
  copy->CreateNewImage(Width_, Height_);
  // An empty source has no bytes to copy; a copy without a buffer takes none.
  if (copy->handle_ && !Pixels_.empty()) std::ranges::copy(Pixels_, copy->Pointer_);
  return copy;
}

void Cimage::DisposeResource() {
  if (!hdc_) return;
  hdc_->Select(OldBitmap_);
  hdc_.reset();
  handle_.reset();
  Pixels_ = {};
  Width_ = 0;
  Height_ = 0;
  OldBitmap_ = nullptr;
  Pointer_ = nullptr;
}
