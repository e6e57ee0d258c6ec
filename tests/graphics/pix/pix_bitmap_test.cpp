// Memory and system bitmaps: sizes, row spans, storage reuse and refused sizes.
#include "graphics/pix/PIX_Bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

TEST(PixMemBitmap, StartsEmptyAndAlignsRows)
{
  PIX_MemBitmap bitmap;
  EXPECT_EQ(bitmap.GetBits(), nullptr);
  EXPECT_EQ(bitmap.GetWidth(), 0);
  EXPECT_EQ(bitmap.GetHeight(), 0);
  EXPECT_FALSE(bitmap.IsFlipped());
  EXPECT_EQ(bitmap.GetDC(), nullptr);
  EXPECT_EQ(bitmap.Extended(0x59555678, nullptr), 0);

  ASSERT_TRUE(bitmap.Resize(5, 3));
  ASSERT_NE(bitmap.GetBits(), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap.GetBits()) % 64, 0u);
  EXPECT_EQ(bitmap.GetRowSpan(), 8); // width rounded up to 4 pixels
  EXPECT_EQ(bitmap.AllocatedBytes(), 3 * 8 * 4);
  // Every pixel of every row is writable (ASan checks the extent).
  PIX_Pixel* bits = bitmap.GetBits();
  for (int i = 0; i < 3 * 8; ++i)
    bits[i] = 0xFFFFFFFF;
  EXPECT_FALSE(bitmap.Resize(5, 3)); // same size: nothing to do
}

TEST(PixMemBitmap, StorageNeverShrinksAndGrowsByAQuarter)
{
  PIX_MemBitmap bitmap(100, 100);
  const int64_t first = bitmap.AllocatedBytes();
  EXPECT_EQ(first, 100 * 100 * 4);

  ASSERT_TRUE(bitmap.Resize(10, 10));
  EXPECT_EQ(bitmap.GetWidth(), 10);
  EXPECT_EQ(bitmap.AllocatedBytes(), first);

  ASSERT_TRUE(bitmap.Resize(200, 100));
  EXPECT_EQ(bitmap.AllocatedBytes(), 200 * 100 * 4 + 200 * 100 * 4 / 4);
  PIX_Pixel* bits = bitmap.GetBits();
  bits[200 * 100 - 1] = 1;

  ASSERT_TRUE(bitmap.Resize(0, 10)); // an empty size frees the storage
  EXPECT_EQ(bitmap.GetBits(), nullptr);
  EXPECT_EQ(bitmap.GetWidth(), 0);
  EXPECT_EQ(bitmap.GetHeight(), 0);
  EXPECT_EQ(bitmap.AllocatedBytes(), 0);
}

TEST(PixMemBitmap, RefusesSizesBeyondTheLimit)
{
  // width x height x 4 of these overflows 32 bits; each leaves an empty bitmap.
  const struct
  {
    int32_t w;
    int32_t h;
  } sizes[] = {{PIX_MAX_BITMAP_SIZE + 1, 1}, {1, PIX_MAX_BITMAP_SIZE + 1}, {40000, 40000}, {INT_MAX, INT_MAX},
               {INT_MAX, 2}, {-5, 10}, {10, INT_MIN}};
  for (const auto& s : sizes)
  {
    PIX_MemBitmap bitmap(8, 8);
    EXPECT_TRUE(bitmap.Resize(s.w, s.h));
    EXPECT_EQ(bitmap.GetBits(), nullptr) << s.w << "x" << s.h;
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetHeight(), 0);
    EXPECT_EQ(bitmap.AllocatedBytes(), 0);
  }
}

TEST(PixSysBitmap, KeepsItsAllocationWhenShrinking)
{
  PIX_SysBitmap bitmap(10, 5);
  ASSERT_NE(bitmap.GetBits(), nullptr);
  EXPECT_EQ(bitmap.GetWidth(), 10);
  EXPECT_EQ(bitmap.GetHeight(), 5);
  EXPECT_EQ(bitmap.GetRowSpan(), 12);
  EXPECT_FALSE(bitmap.IsFlipped());
#if defined(_WIN32)
  EXPECT_NE(bitmap.GetDC(), nullptr);
#else
  EXPECT_EQ(bitmap.GetDC(), nullptr);
#endif
  PIX_Pixel* bits = bitmap.GetBits();
  bits[12 * 5 - 1] = 0xFFFFFFFF;

  // Shrinking inside the allocation keeps the wider row span and the pixels.
  ASSERT_TRUE(bitmap.Resize(6, 3));
  EXPECT_EQ(bitmap.GetBits(), bits);
  EXPECT_EQ(bitmap.GetRowSpan(), 12);
  EXPECT_EQ(bitmap.GetWidth(), 6);

  ASSERT_TRUE(bitmap.Resize(21, 5));
  ASSERT_NE(bitmap.GetBits(), nullptr);
  EXPECT_EQ(bitmap.GetRowSpan(), 24);
  bitmap.GetBits()[24 * 5 - 1] = 0;
  EXPECT_FALSE(bitmap.Resize(21, 5));

  EXPECT_FALSE(bitmap.Resize(0, 5)); // no pixels for an empty size
  EXPECT_EQ(bitmap.GetBits(), nullptr);
}

TEST(PixSysBitmap, RefusesSizesBeyondTheLimit)
{
  for (int32_t w : {PIX_MAX_BITMAP_SIZE + 1, INT_MAX})
  {
    PIX_SysBitmap bitmap(4, 4);
    EXPECT_TRUE(bitmap.Resize(w, w));
    EXPECT_EQ(bitmap.GetBits(), nullptr) << w;
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetHeight(), 0);
    EXPECT_EQ(bitmap.GetRowSpan(), 0);
  }
}
