/*
 * Tests Cimage's buffer lifecycle against the drawing layer: sizes and strides, row addressing,
 * refused sizes, disposal, replacement and cloning. Delta takes a snapshot of the layer's made and
 * freed counters, so each test checks exactly which contexts and bitmaps it created and released.
 */
#include "image/cimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Counts are taken when a Delta is built. Each method returns the change since then, so objects
// from earlier tests do not count.
struct Delta {
  platform::ResourceCounts start = platform::CountResources();
  int64_t ContextsMade() const { return platform::CountResources().contextsMade - start.contextsMade; }
  int64_t ContextsFreed() const { return platform::CountResources().contextsFreed - start.contextsFreed; }
  int64_t BitmapsMade() const { return platform::CountResources().bitmapsMade - start.bitmapsMade; }
  int64_t BitmapsFreed() const { return platform::CountResources().bitmapsFreed - start.bitmapsFreed; }
};

// Covers Height * Stride bytes, so the padding at each row's end is included.
std::vector<uint8_t> Bytes(const Cimage& image) {
  const size_t n = static_cast<size_t>(image.Height()) * static_cast<size_t>(image.Stride());
  return {image.Pointer(), image.Pointer() + n};
}

// 7 is odd, so i * 7 + 1 takes 256 distinct byte values over any 256 consecutive i. It first hits
// zero at i = 73, so the 32 bytes of a 5 x 2 image are distinct and nonzero.
void FillPattern(Cimage& image) {
  const size_t n = static_cast<size_t>(image.Height()) * static_cast<size_t>(image.Stride());
  for (size_t i = 0; i < n; ++i) image.Pointer()[i] = static_cast<uint8_t>(i * 7 + 1);
}

// Stride is left out here because disposal keeps it.
void ExpectEmpty(const Cimage& image) {
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  EXPECT_EQ(image.hdc(), nullptr);
  EXPECT_EQ(image.handle(), nullptr);
  EXPECT_EQ(image.Pointer(), nullptr);
}

TEST(CimageTest, NewImageIsEmpty) {
  Cimage image;
  ExpectEmpty(image);
  EXPECT_EQ(image.Stride(), 0);
}

struct SizeCase {
  int32_t width, height, stride, bytes;
};

class CimageSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(CimageSizeTest, StrideAndBufferFollowTheRowRule) {
  const SizeCase c = GetParam();
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(c.width, c.height));
  EXPECT_EQ(image.Width(), c.width);
  EXPECT_EQ(image.Height(), c.height);
  EXPECT_EQ(image.Stride(), c.stride);
  ASSERT_NE(image.handle(), nullptr);
  ASSERT_NE(image.hdc(), nullptr);
  EXPECT_EQ(image.handle()->ByteCount(), static_cast<size_t>(c.bytes));
  EXPECT_EQ(image.hdc()->Selected(), image.handle());
  EXPECT_EQ(image.Pointer(), image.handle()->Bits());
  const std::vector<uint8_t> bytes = Bytes(image);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), c.bytes) << "a new buffer is all zero";
}

// Example: width 5 has 15 pixel bytes, rounded up to a stride of 16. Width 101 has 303, rounded up
// to 304. 2000 x 1500 needs 9,000,000 bytes, which is above 2 MiB.
INSTANTIATE_TEST_SUITE_P(Table, CimageSizeTest,
                         testing::Values(SizeCase{1, 1, 4, 4}, SizeCase{2, 1, 8, 8},
                                         SizeCase{3, 1, 12, 12}, SizeCase{4, 3, 12, 36},
                                         SizeCase{5, 2, 16, 32}, SizeCase{100, 2, 300, 600},
                                         SizeCase{101, 2, 304, 608},
                                         // Large enough to come from huge pages.
                                         SizeCase{2000, 1500, 6000, 9000000}));

TEST(CimageTest, PixelXYIsAtRowYOffset3X) {
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(7, 5));
  // The drawing layer reads row y of the buffer at Pointer + y * Stride.
  for (int32_t y = 0; y < 5; ++y) EXPECT_EQ(image.handle()->Row(y), image.Pointer() + y * image.Stride());
  EXPECT_EQ(image.handle()->Row(0), image.Pointer()) << "row 0 is the top row";
}

TEST(CimageTest, RefusedSizeLeavesAHeldBufferUntouched) {
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(5, 2));
  FillPattern(image);
  const std::vector<uint8_t> before = Bytes(image);
  uint8_t* const pointer = image.Pointer();
  const Delta delta;
  // A zero or negative side is refused before the held buffer is given back. No context or bitmap
  // is made or freed, and the pixels, pointer and stride stay as they were.
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {10, -5}, {INT_MIN, 3}, {0, 0}}) {
    EXPECT_FALSE(image.CreateNewImage(w, h)) << w << " x " << h;
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(image.Stride(), 16);
    EXPECT_EQ(image.Pointer(), pointer);
    EXPECT_EQ(Bytes(image), before);
  }
  EXPECT_EQ(delta.ContextsMade() + delta.ContextsFreed() + delta.BitmapsMade() + delta.BitmapsFreed(), 0);
}

struct RefusedCase {
  int32_t width, height, stride;
};

class CimageRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(CimageRefusedTest, BufferTooLargeLeavesTheImageHalfMade) {
  const RefusedCase c = GetParam();
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(4, 4));
  const Delta delta;
  EXPECT_FALSE(image.CreateNewImage(c.width, c.height));
  // The old buffer went back first; a context without pixels remains.
  EXPECT_EQ(delta.BitmapsFreed(), 1);
  EXPECT_EQ(delta.ContextsFreed(), 1);
  EXPECT_EQ(delta.BitmapsMade(), 0);
  EXPECT_NE(image.hdc(), nullptr);
  EXPECT_EQ(image.hdc()->Selected(), nullptr);
  EXPECT_EQ(image.handle(), nullptr);
  EXPECT_EQ(image.Pointer(), nullptr);
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  // The expected stride is the refused width's row size, or 0 where the row alone exceeds 32 bits.
  EXPECT_EQ(image.Stride(), c.stride);
  // Disposing frees the remaining context, the second one since the snapshot, and leaves the image
  // fully empty.
  image.DisposeResource();
  ExpectEmpty(image);
  EXPECT_EQ(delta.ContextsFreed(), 2);
}

// Worked: 196608 * 65536 is 3 * 2^32 bytes. A stride of 4 with 2^30 rows would be exactly 2^32
// bytes and allowed, but one more row is not.
INSTANTIATE_TEST_SUITE_P(Table, CimageRefusedTest,
                         testing::Values(
                             // 3 * 100000 * 100000 bytes: over the 4 GiB limit.
                             RefusedCase{100000, 100000, 300000},
                             // The byte count overflows 32 bits many times over.
                             RefusedCase{65536, 65536, 196608},
                             // The row alone does not fit 32 bits.
                             RefusedCase{INT_MAX, 1, 0}, RefusedCase{INT_MAX, INT_MAX, 0},
                             // One row too many: 4 GiB + 4 bytes.
                             RefusedCase{1, (1 << 30) + 1, 4}));

TEST(CimageTest, DisposeResourceEmptiesAndKeepsStride) {
  Cimage image;
  image.DisposeResource();  // on a new object: nothing to give back
  ExpectEmpty(image);
  ASSERT_TRUE(image.CreateNewImage(4, 3));
  const Delta delta;
  image.DisposeResource();
  // The second call frees nothing more, so both counts stay at 1.
  image.DisposeResource();
  ExpectEmpty(image);
  EXPECT_EQ(image.Stride(), 12);
  EXPECT_EQ(delta.ContextsFreed(), 1);
  EXPECT_EQ(delta.BitmapsFreed(), 1);
}

TEST(CimageTest, CreateNewImageOnAHeldBufferGivesTheOldOneBack) {
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(8, 8));
  const Delta delta;
  ASSERT_TRUE(image.CreateNewImage(3, 2));
  EXPECT_EQ(delta.ContextsFreed(), 1);
  EXPECT_EQ(delta.BitmapsFreed(), 1);
  EXPECT_EQ(delta.ContextsMade(), 1);
  EXPECT_EQ(delta.BitmapsMade(), 1);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Stride(), 12);
  const std::vector<uint8_t> bytes = Bytes(image);
  // 3 x 2 gives a stride of 12 and 24 bytes, all zero in the new buffer.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 24);
}

TEST(CimageTest, CloneOfEmptyIsANewEmptyImage) {
  const Cimage image;
  const std::unique_ptr<Cimage> copy = image.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &image);
  ExpectEmpty(*copy);
}

TEST(CimageTest, CloneIsAnIndependentByteCopyWithPadding) {
  Cimage image;
  ASSERT_TRUE(image.CreateNewImage(5, 2));
  FillPattern(image);  // the spare bytes at the row ends included
  const std::unique_ptr<Cimage> copy = image.Clone();
  EXPECT_EQ(copy->Width(), 5);
  EXPECT_EQ(copy->Height(), 2);
  EXPECT_EQ(copy->Stride(), 16);
  EXPECT_NE(copy->Pointer(), image.Pointer());
  EXPECT_NE(copy->hdc(), image.hdc());
  EXPECT_EQ(Bytes(*copy), Bytes(image));
  // Byte 15 lies just past row 0's 15 pixel bytes, so it is padding.
  EXPECT_EQ(copy->Pointer()[15], image.Pointer()[15]) << "row padding is copied";

  const std::vector<uint8_t> original = Bytes(image);
  copy->Pointer()[0] ^= 0xFF;
  EXPECT_EQ(Bytes(image), original);
  // Byte 31 is the last padding byte of row 1.
  image.Pointer()[31] ^= 0xFF;
  EXPECT_NE(copy->Pointer()[31], image.Pointer()[31]);
}

TEST(CimageTest, EveryStateReleasesItsResourcesExactlyOnce) {
  const Delta delta;
  {
    Cimage empty;
    Cimage ready;
    ASSERT_TRUE(ready.CreateNewImage(10, 10));
    Cimage halfMade;
    ASSERT_FALSE(halfMade.CreateNewImage(100000, 100000));
    Cimage disposed;
    ASSERT_TRUE(disposed.CreateNewImage(2, 2));
    disposed.DisposeResource();
    const std::unique_ptr<Cimage> copy = ready.Clone();
  }
  // Four contexts are made: ready, halfMade, disposed and the clone. Only three bitmaps are made,
  // because halfMade never got one, and empty makes neither.
  EXPECT_EQ(delta.ContextsMade(), 4);
  EXPECT_EQ(delta.BitmapsMade(), 3);
  EXPECT_EQ(delta.ContextsFreed(), delta.ContextsMade());
  EXPECT_EQ(delta.BitmapsFreed(), delta.BitmapsMade());
}

}  // namespace
