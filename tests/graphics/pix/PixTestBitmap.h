// A bitmap for drawing tests: a border of guard pixels around the visible area (inside the
// same rows, so a stray write that ASan cannot see still shows), optionally stored
// bottom-up, with logical (top-down) pixel access.
#pragma once

#include "graphics/pix/PIX_Bitmap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

class PixTestBitmap : public PIX_IBitmap
{
public:
  static constexpr PIX_Pixel kGuard = 0xDEADBEEF;

  PixTestBitmap(int width, int height, PIX_Pixel fill = 0, bool flipped = false, int guard = 8)
      : width_(width), height_(height), guard_(guard), flipped_(flipped), span_(width + 2 * guard),
        storage_(size_t(span_) * size_t(height + 2 * guard), kGuard)
  {
    Fill(fill);
  }

  PIX_Pixel* GetBits() override { return storage_.data() + size_t(guard_) * span_ + guard_; }
  int32_t GetWidth() override { return width_; }
  int32_t GetHeight() override { return height_; }
  int32_t GetRowSpan() override { return span_; }
  bool IsFlipped() override { return flipped_; }
  bool Resize(int32_t, int32_t) override { return false; }

  PIX_Pixel& At(int x, int y)
  {
    const int stored = flipped_ ? height_ - 1 - y : y;
    return GetBits()[size_t(stored) * span_ + x];
  }

  void Fill(PIX_Pixel value)
  {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        At(x, y) = value;
  }

  // One byte channel of every pixel, row by row.
  std::vector<int> Channel(int c)
  {
    std::vector<int> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        out.push_back(int(At(x, y) >> (8 * c)) & 255);
    return out;
  }

  std::vector<PIX_Pixel> Pixels()
  {
    std::vector<PIX_Pixel> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        out.push_back(At(x, y));
    return out;
  }

  bool GuardIntact() const
  {
    for (int y = 0; y < height_ + 2 * guard_; ++y)
      for (int x = 0; x < span_; ++x)
      {
        const bool inside = y >= guard_ && y < guard_ + height_ && x >= guard_ && x < guard_ + width_;
        if (!inside && storage_[size_t(y) * span_ + x] != kGuard)
          return false;
      }
    return true;
  }

  // The channel as a grid of numbers, for failure messages.
  std::string Dump(int c)
  {
    std::ostringstream s;
    const std::vector<int> v = Channel(c);
    for (int y = 0; y < height_; ++y)
    {
      for (int x = 0; x < width_; ++x)
        s << v[size_t(y * width_ + x)] << (x + 1 < width_ ? "\t" : "\n");
    }
    return s.str();
  }

private:
  int width_;
  int height_;
  int guard_;
  bool flipped_;
  int span_;
  std::vector<PIX_Pixel> storage_;
};

// Compares one channel with an expected grid, showing both on failure.
inline ::testing::AssertionResult ChannelIs(PixTestBitmap& bitmap, int channel, const std::vector<int>& expected)
{
  if (bitmap.Channel(channel) == expected)
    return ::testing::AssertionSuccess();
  std::ostringstream want;
  const int w = bitmap.GetWidth();
  for (size_t i = 0; i < expected.size(); ++i)
    want << expected[i] << ((int(i) + 1) % w ? "\t" : "\n");
  return ::testing::AssertionFailure() << "got\n" << bitmap.Dump(channel) << "expected\n" << want.str();
}
