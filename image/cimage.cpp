/*
 * Keeps a Cimage's 24-bit pixel buffer selected into its own drawing context and moves it through
 * the Empty, Ready and Half-made states. CreateNewImage always disposes first, then makes the
 * context, then the bitmap, and records what the context held. DisposeResource undoes this in
 * reverse. The drawing methods hand hdc_ to the platform copy routines, so they need a Ready
 * image.
 */
#include "image/cimage.h"

#include <algorithm>

#include "image/picture_object.h"
#include "platform/rounding.h"
#include "platform/screen.h"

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
  // Width_ and Height_ stay 0 here, since DisposeResource already cleared them.
  if (!handle_) return false;  // Half-made: a context without pixels.
  Pointer_ = handle_->Bits();
  // The previous selection is kept so that DisposeResource can put it back before the context is
  // freed.
  OldBitmap_ = hdc_->Select(handle_.get());
  Height_ = Height;
  Width_ = Width;
  Pixels_ = std::span<uint8_t>(Pointer_, handle_->ByteCount());
  return true;
}

std::unique_ptr<Cimage> Cimage::Clone() const {
  auto copy = std::make_unique<Cimage>();
  // For an empty source this is CreateNewImage(0, 0), which is refused and leaves the copy Empty.
  copy->CreateNewImage(Width_, Height_);
  // An empty source has no bytes to copy; a copy without a buffer takes none.
  if (copy->handle_ && !Pixels_.empty()) std::ranges::copy(Pixels_, copy->Pointer_);
  return copy;
}

void Cimage::DisposeResource() {
  // Keyed on hdc_ so that a Half-made image, which has a context but no bitmap, is also released.
  if (!hdc_) return;
  // The bitmap is deselected before the context and then the bitmap are freed.
  hdc_->Select(OldBitmap_);
  hdc_.reset();
  handle_.reset();
  Pixels_ = {};
  Width_ = 0;
  Height_ = 0;
  OldBitmap_ = nullptr;
  Pointer_ = nullptr;
}

bool Cimage::OutPut(platform::DrawingContext* OutDC, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                    int32_t SrcX, int32_t SrcY, uint32_t dwRop) {
  if (Width == 0) Width = Width_;
  if (Height == 0) Height = Height_;
  return platform::BlockCopy(OutDC, X, Y, Width, Height, hdc_.get(), SrcX, SrcY, dwRop);
}

bool Cimage::Render(platform::DrawingContext* DestDC, int32_t DestX, int32_t DestY, int32_t DestWidth,
                    int32_t DestHeight, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight) {
  if (DestWidth == 0) DestWidth = Width_;
  if (DestHeight == 0) DestHeight = Height_;
  if (SrcX < 0) SrcX = 0;
  if (SrcY < 0) SrcY = 0;
  if (SrcWidth == 0) {
    SrcWidth = Width_;
  } else if (SrcWidth < 0) {
    SrcWidth = -SrcWidth;
    DestWidth = -DestWidth;
  }
  if (SrcHeight == 0) {
    SrcHeight = Height_;
  } else if (SrcHeight < 0) {
    SrcHeight = -SrcHeight;
    DestHeight = -DestHeight;
  }
  if (DestDC) DestDC->SetStretchMode(platform::kColorOnColor);
  platform::StretchCopy(DestDC, DestX, DestY, DestWidth, DestHeight, hdc_.get(), SrcX, SrcY, SrcWidth, SrcHeight,
                        platform::kSrcCopy);
  return false;
}

bool Cimage::LoadPictureFromStdPicture(const PictureObject* StdPic) {
  if (!StdPic) return false;
  const int32_t W = HimetricToPixels(StdPic->Width(), true);
  const int32_t H = HimetricToPixels(StdPic->Height(), false);
  if (!CreateNewImage(W, H)) return false;
  // Source coordinates are HIMETRIC: it starts at (0, Height) with a negative extent, covering the
  // whole picture.
  StdPic->Render(hdc_.get(), 0, 0, W, H, 0, StdPic->Height(), StdPic->Width(), -StdPic->Height());
  return false;
}

int32_t Cimage::HimetricToPixels(int32_t length, bool direction) {
  return ::HimetricToPixels(length, direction ? platform::ScreenTwipsPerPixelX() : platform::ScreenTwipsPerPixelY());
}

int32_t HimetricToPixels(int32_t length, float twipsPerPixel) {
  const int64_t product = int64_t{length} * 1440;
  // 2540 HIMETRIC at 15 twips per pixel gives 2540 * 1440 / 2540 / 15 = 96 pixels.
  if (product < INT32_MIN || product > INT32_MAX) throw platform::Overflow();
  return platform::RoundToInt32(static_cast<double>(product) / 2540 / static_cast<double>(twipsPerPixel));
}
