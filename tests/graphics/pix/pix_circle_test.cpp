// Circle outlines, small-circle masks, arcs and rounded rectangles, drawn in add mode with
// one colour byte so that each plot's weight shows (255 added at weight v gives 255v/256).
#include "graphics/pix/PIX_Draw.h"

#include "PixTestBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace
{
constexpr int kBlue = 0;
int At255(int v) { return 255 * v / 256; }

// The weights of the outline of radius 5 around (cx, cy) at weight w, from its octant:
// for k = 1..3, F = sqrt(25 - k^2) = 4.899, 4.583, 4.0 (integer part 4), the outer pixel
// at distance 5 gets trunc(frac(F) * w) and the inner one at distance 4 the rest; the
// axis pixels get w at distance 5 and 0 at distance 6.
std::map<std::pair<int, int>, int> RadiusFiveWeights(int cx, int cy, int w)
{
  std::map<std::pair<int, int>, int> weights;
  auto put8 = [&](int a, int b, int v) {
    for (int sa : {-1, 1})
      for (int sb : {-1, 1})
      {
        weights[{cx + sa * a, cy + sb * b}] = v;
        weights[{cx + sb * b, cy + sa * a}] = v;
      }
  };
  put8(0, 5, w);
  put8(0, 6, 0);
  const double fractions[] = {std::sqrt(24.0) - 4.0, std::sqrt(21.0) - 4.0, 0.0};
  for (int k = 1; k <= 3; ++k)
  {
    const int outer = int(fractions[k - 1] * w);
    put8(k, 5, outer);
    put8(k, 4, w - outer);
  }
  return weights;
}

std::vector<int> Expected(int width, int height, const std::map<std::pair<int, int>, int>& weights,
                          int left = 0, int top = 0, int right = INT32_MAX, int bottom = INT32_MAX)
{
  std::vector<int> out(size_t(width * height), 0);
  for (const auto& [p, v] : weights)
    if (p.first >= left && p.first < right && p.second >= top && p.second < bottom)
      out[size_t(p.second * width + p.first)] = At255(v);
  return out;
}

bool AllZero(PixTestBitmap& bitmap)
{
  for (PIX_Pixel p : bitmap.Pixels())
    if (p != 0)
      return false;
  return true;
}
} // namespace

TEST(PixCircle, IntegerRadiusPutsTheAxisWeightOnOneRing)
{
  PixTestBitmap bitmap(21, 21);
  PIX_Circle(&bitmap, 10.0f, 10.0f, 5.0f, 0xFF, 1.0f, PIX_BLEND_ADD);
  EXPECT_TRUE(ChannelIs(bitmap, kBlue, Expected(21, 21, RadiusFiveWeights(10, 10, 256))));
}

TEST(PixCircle, FractionalRadiusSplitsTheWeights)
{
  PixTestBitmap half(21, 21);
  PIX_Circle(&half, 10.0f, 10.0f, 4.5f, 0xFF, 1.0f, PIX_BLEND_ADD);
  EXPECT_EQ(int(half.At(10, 5)), At255(128)); // distance 5
  EXPECT_EQ(int(half.At(10, 6)), At255(128)); // distance 4
  EXPECT_EQ(int(half.At(15, 10)), At255(128));
  EXPECT_EQ(int(half.At(14, 10)), At255(128));
  // k = 3 is the 45-degree step (F = 3.354): the outer pixels (3, 4) and (4, 3) get
  // trunc(0.354 * 256) = 90, the diagonal (3, 3) the remaining 166, once.
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
    {
      EXPECT_EQ(int(half.At(10 + 3 * sx, 10 + 4 * sy)), At255(90));
      EXPECT_EQ(int(half.At(10 + 4 * sx, 10 + 3 * sy)), At255(90));
      EXPECT_EQ(int(half.At(10 + 3 * sx, 10 + 3 * sy)), At255(166));
    }

  PixTestBitmap quarter(21, 21);
  PIX_Circle(&quarter, 10.0f, 10.0f, 4.25f, 0xFF, 1.0f, PIX_BLEND_ADD); // not a mask radius
  EXPECT_EQ(int(quarter.At(10, 6)), At255(192));
  EXPECT_EQ(int(quarter.At(10, 5)), At255(64));
  EXPECT_EQ(int(quarter.At(6, 10)), At255(192));
}

TEST(PixCircle, OutlineIsSymmetricEightWays)
{
  PixTestBitmap bitmap(31, 31);
  PIX_Circle(&bitmap, 15.0f, 15.0f, 7.3f, 0xFF, 1.0f, PIX_BLEND_ADD);
  int drawn = 0;
  for (int dy = -15; dy <= 15; ++dy)
    for (int dx = -15; dx <= 15; ++dx)
    {
      const PIX_Pixel v = bitmap.At(15 + dx, 15 + dy);
      ASSERT_EQ(v, bitmap.At(15 + dy, 15 + dx)) << dx << "," << dy;
      ASSERT_EQ(v, bitmap.At(15 - dx, 15 + dy)) << dx << "," << dy;
      ASSERT_EQ(v, bitmap.At(15 + dx, 15 - dy)) << dx << "," << dy;
      if (v != 0)
      {
        ++drawn;
        const double d = std::hypot(dx, dy);
        EXPECT_GT(d, 7.3 - 1.5) << dx << "," << dy;
        EXPECT_LT(d, 7.3 + 1.5) << dx << "," << dy;
      }
    }
  EXPECT_GT(drawn, 40);
  // Axis: trunc(0.3 * 256) = 76 at distance 8, the rest at distance 7.
  EXPECT_EQ(int(bitmap.At(15, 7)), At255(76));
  EXPECT_EQ(int(bitmap.At(15, 8)), At255(180));
  // k = 5 is the 45-degree step (F = 5.319): outer pixels on both sides of the diagonal.
  EXPECT_EQ(int(bitmap.At(20, 9)), At255(int((std::sqrt(double(7.3f * 7.3f) - 25.0) - 5.0) * 256)));

  // Radius 4.77: at k = 3, F = 3.709 puts both inner points of the step on the diagonal
  // pixel (3, 3), which takes the inner weight once.
  PixTestBitmap diagonal(21, 21);
  PIX_Circle(&diagonal, 10.0f, 10.0f, 4.77f, 0xFF, 1.0f, PIX_BLEND_ADD);
  const double f = std::sqrt(double(4.77f * 4.77f) - 9.0);
  for (auto [x, y] : {std::pair{13, 7}, std::pair{7, 7}, std::pair{13, 13}, std::pair{7, 13}})
    EXPECT_EQ(int(diagonal.At(x, y)), At255(256 - int((f - 3.0) * 256))) << x << "," << y;
}

TEST(PixCircle, SmallRadiiUseTheirMasks)
{
  // Radius 2.5 at (10, 10): the 6 x 6 mask with its corner at (7, 7), at weight w * c / 256.
  const int mask25[6][6] = {{15, 191, 255, 255, 191, 15}, {191, 209, 79, 79, 209, 191}, {255, 79, 0, 0, 79, 255},
                            {255, 79, 0, 0, 79, 255},     {191, 209, 79, 79, 209, 191}, {15, 191, 255, 255, 191, 15}};
  PixTestBitmap bitmap(16, 16);
  PIX_Circle(&bitmap, 10.0f, 10.0f, 2.5f, 0xFF, 0.5f, PIX_BLEND_ADD);
  std::vector<int> expected(16 * 16, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      expected[size_t((7 + y) * 16 + 7 + x)] = At255(128 * mask25[y][x] / 256);
  EXPECT_TRUE(ChannelIs(bitmap, kBlue, expected));

  // The corner is truncated towards zero: radius 1.5 at x = 0.9 starts at column 0, not -1.
  PixTestBitmap edge(5, 5);
  EXPECT_TRUE(PIX_DrawSmallCircle(&edge, 0.9f, 2.0f, 1.5f, 0xFF, 1.0f, PIX_BLEND_ADD));
  EXPECT_TRUE(ChannelIs(edge, kBlue,
                        {At255(79), At255(255), At255(255), At255(79), 0, /**/
                         At255(255), At255(15), At255(15), At255(255), 0, /**/
                         At255(255), At255(15), At255(15), At255(255), 0, /**/
                         At255(79), At255(255), At255(255), At255(79), 0, /**/
                         0, 0, 0, 0, 0}));

  // A mask reaching past the top-left corner is entered at the matching offset.
  PixTestBitmap corner(3, 3);
  PIX_Circle(&corner, -1.0f, -1.0f, 2.0f, 0xFF, 1.0f, PIX_BLEND_ADD);
  EXPECT_TRUE(ChannelIs(corner, kBlue, {At255(209), At255(191), 0, At255(191), At255(15), 0, 0, 0, 0}));
  EXPECT_TRUE(corner.GuardIntact());

  PixTestBitmap other(5, 5);
  EXPECT_FALSE(PIX_DrawSmallCircle(&other, 2.0f, 2.0f, 4.25f, 0xFF, 1.0f, PIX_BLEND_ADD));
  EXPECT_TRUE(AllZero(other));
}

TEST(PixCircle, UndrawableCirclesDrawNothing)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct
  {
    float cx, cy, r;
  } cases[] = {
      {5, 5, nan}, {5, 5, inf}, {5, 5, -1}, {5, 5, 1e9f}, {nan, 5, 3}, {5, -inf, 3}, {1e20f, 5, 3},
      {-100, 5, 5}, {5, 200, 5},
  };
  for (const auto& c : cases)
  {
    PixTestBitmap bitmap(10, 10);
    PIX_Circle(&bitmap, c.cx, c.cy, c.r, 0xFF, 1.0f, PIX_BLEND_ADD);
    PIX_Arc(&bitmap, c.cx, c.cy, c.r, 0.0f, 1.0f, 0xFF, 1.0f, PIX_BLEND_ADD);
    EXPECT_TRUE(AllZero(bitmap)) << c.cx << "," << c.cy << " r " << c.r;
  }
  PixTestBitmap bitmap(10, 10);
  PIX_Circle(&bitmap, 5, 5, 3.2f, 0xFF, 0.0f, PIX_BLEND_ADD);
  PIX_Circle(&bitmap, 5, 5, 3.2f, 0xFF, 1.0f, 6);
  PIX_Circle(nullptr, 5, 5, 3.2f, 0xFF, 1.0f, PIX_BLEND_ADD);
  EXPECT_TRUE(AllZero(bitmap));
}

TEST(PixArc, FullTurnIsTheCircle)
{
  PixTestBitmap circle(21, 21), full(21, 21), nearly(21, 21);
  PIX_Circle(&circle, 10.0f, 10.0f, 6.6f, 0x40, 1.0f, PIX_BLEND_ADD);
  PIX_Arc(&full, 10.0f, 10.0f, 6.6f, 6.2831855f, 0.0f, 0x40, 1.0f, PIX_BLEND_ADD);
  EXPECT_EQ(full.Pixels(), circle.Pixels());

  // Just short of a full turn the arc is drawn in pieces whose borders are plotted twice:
  // it covers every pixel of the circle, some of them more than once.
  PIX_Arc(&nearly, 10.0f, 10.0f, 6.6f, 0.0f, 6.283185f, 0x40, 1.0f, PIX_BLEND_ADD);
  EXPECT_NE(nearly.Pixels(), circle.Pixels());
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x)
      EXPECT_GE(nearly.At(x, y), circle.At(x, y)) << x << "," << y;
}

TEST(PixArc, QuarterIncludesTheAxisPixelsOfBothEnds)
{
  // 12 to 3 o'clock around (10, 10): the box runs from the end points (10, 5) and (15, 10)
  // to one past the larger x (not the centre) plus the exclusive end: columns 10..16,
  // rows 5..10.
  PixTestBitmap bitmap(21, 21);
  PIX_Arc(&bitmap, 10.0f, 10.0f, 5.0f, 0.0f, 1.5707964f, 0xFF, 0.5f, PIX_BLEND_ADD);
  EXPECT_TRUE(ChannelIs(bitmap, kBlue, Expected(21, 21, RadiusFiveWeights(10, 10, 128), 10, 5, 17, 11)));
  EXPECT_NE(bitmap.At(10, 5), 0u);
  EXPECT_NE(bitmap.At(15, 10), 0u);
}

TEST(PixArc, PiecesShareTheirBorderPixels)
{
  // Across 3 o'clock: two pieces whose boxes share row 10, so the axis pixel (15, 10) is
  // plotted twice; its neighbours above and below belong to one piece each.
  PixTestBitmap bitmap(21, 21);
  PIX_Arc(&bitmap, 10.0f, 10.0f, 5.0f, 0.7853982f, 2.3561945f, 100, 1.0f, PIX_BLEND_ADD);
  EXPECT_EQ(bitmap.At(15, 10), 200u);
  const int outer = int((std::sqrt(24.0) - 4.0) * 256); // k = 1 at distance 5
  EXPECT_EQ(int(bitmap.At(15, 9)), 100 * outer / 256);
  EXPECT_EQ(int(bitmap.At(15, 11)), 100 * outer / 256);
  EXPECT_EQ(bitmap.At(10, 5), 0u); // 12 o'clock is not part of it

  PixTestBitmap empty(21, 21);
  PIX_Arc(&empty, 10.0f, 10.0f, 5.0f, 1.0f, 1.0f, 100, 1.0f, PIX_BLEND_ADD);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PIX_Arc(&empty, 10.0f, 10.0f, 5.0f, nan, 1.0f, 100, 1.0f, PIX_BLEND_ADD);
  PIX_Arc(&empty, 10.0f, 10.0f, 5.0f, 0.0f, std::numeric_limits<float>::infinity(), 100, 1.0f, PIX_BLEND_ADD);
  PIX_Arc(&empty, 10.0f, 10.0f, 5.0f, 1e9f, 1e9f + 1.0f, 100, 1.0f, PIX_BLEND_ADD);
  EXPECT_TRUE(AllZero(empty));
}

TEST(PixRoundRect, RadiusThreeCorners)
{
  // (2, 2, 10, 10): straight sides between the corner arcs; the arcs' axis pixels meet the
  // sides' end pixels, which are plotted twice.
  PixTestBitmap bitmap(15, 15);
  PIX_RoundRect(&bitmap, 2.0f, 2.0f, 10.0f, 10.0f, 3.0f, 100, 1.0f, PIX_BLEND_ADD);
  for (auto [x, y] : {std::pair{2, 2}, std::pair{12, 2}, std::pair{2, 12}, std::pair{12, 12}})
    EXPECT_EQ(bitmap.At(x, y), 0u) << x << "," << y;
  EXPECT_EQ(bitmap.At(7, 2), 100u);
  EXPECT_EQ(bitmap.At(5, 2), 200u);
  EXPECT_EQ(bitmap.At(12, 7), 100u);
  EXPECT_EQ(int(bitmap.At(3, 3)), 100 * (256 - int((std::sqrt(5.0) - 2.0) * 256)) / 256);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x)
      if (x < 2 || x > 12 || y < 2 || y > 12)
      {
        EXPECT_EQ(bitmap.At(x, y), 0u) << x << "," << y;
      }
  EXPECT_TRUE(bitmap.GuardIntact());
}

TEST(PixRoundRect, SmallRadiusFallsBackToThePlainOutline)
{
  PixTestBitmap round(10, 10), plain(10, 10);
  PIX_RoundRect(&round, 1.5f, 2.0f, 3.0f, 6.0f, 3.0f, 100, 1.0f, PIX_BLEND_ADD); // radius floor(1.5) = 1
  PIX_DrawRect(&plain, 1, 2, 3, 6, 100, 1.0f, PIX_BLEND_ADD);
  EXPECT_EQ(round.Pixels(), plain.Pixels());

  PixTestBitmap none(10, 10);
  PIX_RoundRect(&none, std::numeric_limits<float>::quiet_NaN(), 2.0f, 3.0f, 6.0f, 3.0f, 100, 1.0f, PIX_BLEND_ADD);
  EXPECT_TRUE(AllZero(none));
}
