// Cimage: the tool's picture in memory, a 24-bit pixel buffer that lives in
// its own drawing context.
//
// Pixel layout, shared with the drawing layer, the file codecs and the
// whitening library: 3 bytes per pixel in the order blue, green, red; rows
// from top to bottom, row y starting at Pointer() + y * Stride(); Stride() is
// 3 * Width() rounded up to a multiple of 4, the 0 to 3 bytes after a row's
// last pixel hold no pixel; one contiguous block of Height() * Stride()
// bytes, all 0 when new.
//
// States:
//   Empty      hdc() == nullptr, handle() == nullptr, Width() == Height() == 0.
//   Ready      hdc() and handle() set, the buffer selected into hdc().
//   Half-made  hdc() set but no buffer: CreateNewImage was refused a buffer.
// Stride() keeps its last computed value in every state.
//
// The largest buffer accepted is 4 GiB (platform::Bitmap::kMaxBytes), for
// example 30000 x 30000 pixels, memory permitting; a larger size is refused
// like a size the memory cannot hold.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/drawing.h"

class PictureObject;

class Cimage {
 public:
  Cimage() = default;
  ~Cimage();
  // Copying a picture is expensive: use Clone().
  Cimage(const Cimage&) = delete;
  Cimage& operator=(const Cimage&) = delete;

  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  int32_t Stride() const { return Stride_; }
  uint8_t* Pointer() const { return Pointer_; }
  platform::DrawingContext* hdc() const { return hdc_.get(); }
  platform::Bitmap* handle() const { return handle_.get(); }

  // Makes this image hold a new all-black buffer of the given size. A width
  // or height <= 0 changes nothing and gives false. Otherwise the old buffer
  // is given back first; false then means the buffer was refused (too large
  // or no memory) and the image is Half-made.
  bool CreateNewImage(int32_t Width, int32_t Height);

  // A new, independent image of the same size holding a byte copy of this
  // buffer, row padding included. The copy of an empty image is empty. When
  // the copy cannot get a buffer of its own, nothing is copied and the
  // Half-made copy is returned (handle() == nullptr, size 0 x 0).
  std::unique_ptr<Cimage> Clone() const;

  // Gives back the context, the buffer and its memory and leaves the image
  // Empty. Harmless on an empty image; runs again in the destructor.
  void DisposeResource();

  // Copies a block of the image one to one to (X, Y) of OutDC, combined by
  // dwRop. A Width or Height of 0 stands for the image's own; negative ones
  // are passed on. True when the copy was made.
  bool OutPut(platform::DrawingContext* OutDC, int32_t X = 0, int32_t Y = 0, int32_t Width = 0,
              int32_t Height = 0, int32_t SrcX = 0, int32_t SrcY = 0, uint32_t dwRop = platform::kSrcCopy);

  // Copies the source rectangle of the image into the destination rectangle
  // of DestDC, stretched or shrunk (dropping whole rows and columns). A width
  // or height of 0 stands for the image's own; a negative source origin
  // becomes 0; a negative source extent is made positive and the destination
  // extent's sign flipped, which mirrors the picture. Leaves DestDC's
  // stretching mode at kColorOnColor. Reports nothing: the result is false.
  bool Render(platform::DrawingContext* DestDC, int32_t DestX = 0, int32_t DestY = 0, int32_t DestWidth = 0,
              int32_t DestHeight = 0, int32_t SrcX = 0, int32_t SrcY = 0, int32_t SrcWidth = 0,
              int32_t SrcHeight = 0);

  // Makes the image a buffer of the picture's size in screen pixels and draws
  // the picture into it, upright. No picture leaves the image as it was.
  // Throws platform::Overflow when a size does not fit 32 bits. Reports
  // nothing: the result is false.
  bool LoadPictureFromStdPicture(const PictureObject* StdPic);

  // Called with a picture's size, read from the file's header, before any
  // buffer is made for it; false refuses the picture.
  using SizeCheck = std::function<bool(int32_t width, int32_t height)>;

  // Decodes the picture file into a new buffer of the picture's size, one
  // to one as stored (no scaling by resolution, no rotation), transparent
  // parts blended over black, parts the file leaves undefined black. JPEG
  // goes through TurboJPEG and PNG through libpng straight into the buffer,
  // BMP through our own reader, other formats through Qt's readers. True when the image holds the picture. On false the image
  // is as it was when the file could not be read or its size was refused,
  // Empty when the file failed after its buffer was made, and Half-made when
  // no buffer could be made for its size.
  bool LoadPictureFromFile(const QString& FileName, const SizeCheck& check = {});

  // Writes the image as a 24-bit RGB PNG file. The file is written under a
  // temporary name in the same folder and takes its name only once it is
  // whole, so a failed save leaves any earlier file of that name intact.
  // False, with the reason in `error` when given, when nothing was written
  // (an image without pixels writes nothing).
  bool SavePictureToFile(const QString& FileName, QString* error = nullptr) const;

 private:
  // A HIMETRIC length in screen pixels; direction true is horizontal.
  static int32_t HimetricToPixels(int32_t length, bool direction);

  int32_t Width_ = 0;
  int32_t Height_ = 0;
  int32_t Stride_ = 0;
  std::unique_ptr<platform::DrawingContext> hdc_;
  uint8_t* Pointer_ = nullptr;
  std::unique_ptr<platform::Bitmap> handle_;
  // What the context held when it was made; put back before it is freed.
  platform::Bitmap* OldBitmap_ = nullptr;
  // A non-owning view of the whole buffer while the image is Ready.
  std::span<uint8_t> Pixels_;
};

// A HIMETRIC length in pixels of a screen of `twipsPerPixel`:
// length * 1440 / 2540 / twipsPerPixel, rounded ties-to-even. The product
// length * 1440 is taken in 32 bits; it or the result out of range throws
// platform::Overflow.
int32_t HimetricToPixels(int32_t length, float twipsPerPixel);
