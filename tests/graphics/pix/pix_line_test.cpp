// Line clipping, plain and antialiased lines, rectangle outlines, trapezoids and triangles.
// Fixtures are drawn in add mode with one colour byte, so that every plot and its weight
// show: a byte of 255 added at weight v gives 255 * v / 256, twice-plotted pixels add up.
#include "graphics/pix/PIX_Draw.h"

#include "PixReference.h"
#include "PixTestBitmap.h"

#include <gtest/gtest.h>

#include <climits>

using namespace pixref;

namespace
{
constexpr int kBlue = 0;
// 255 added at weight v.
int At255(int v) { return 255 * v / 256; }
} // namespace

TEST(PixClipLine, Cases)
{
  const struct
  {
    const char* what;
    int x1, y1, x2, y2;
    bool visible;
    int cx1, cy1, cx2, cy2;
  } cases[] = {
      {"inside", 1, 1, 5, 5, true, 1, 1, 5, 5},
      {"all left", -5, 1, -1, 7, false, 0, 0, 0, 0},
      {"all above", 0, -3, 9, -1, false, 0, 0, 0, 0},
      {"all right", 12, 0, 15, 7, false, 0, 0, 0, 0},
      {"all below", 0, 8, 9, 12, false, 0, 0, 0, 0},
      {"through the left edge", -4, 2, 6, 2, true, 0, 2, 6, 2},
      {"through the top edge", -2, -4, 6, 4, true, 2, 0, 6, 4},
      // The intercept is taken on the last column / row: slope 1/2 reaches row 4 at
      // column 9, slope 2 reaches column 3 on row 7.
      {"through the right edge", 0, 0, 40, 20, true, 0, 0, 9, 4},
      {"through the bottom edge", 0, 0, 20, 40, true, 0, 0, 3, 7},
      {"corner to corner", -5, -5, 15, 15, true, 0, 0, 7, 7},
      {"past a corner", -4, 2, 2, -4, false, 0, 0, 0, 0},
      {"far horizontal", INT_MIN, 3, INT_MAX, 3, true, 0, 3, 9, 3},
      {"far vertical", 5, INT_MIN, 5, INT_MAX, true, 5, 0, 5, 7},
      {"far diagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX, true, 0, 0, 7, 7},
  };
  for (const auto& c : cases)
  {
    int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    const bool visible = PIX_ClipLine(x1, y1, x2, y2, 10, 8);
    EXPECT_EQ(visible, c.visible) << c.what;
    if (visible && c.visible)
    {
      EXPECT_EQ(x1, c.cx1) << c.what;
      EXPECT_EQ(y1, c.cy1) << c.what;
      EXPECT_EQ(x2, c.cx2) << c.what;
      EXPECT_EQ(y2, c.cy2) << c.what;
    }
  }
  int x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  EXPECT_FALSE(PIX_ClipLine(x1, y1, x2, y2, 0, 8)); // nothing is visible on an empty bitmap
}

TEST(PixLine, PlainLinePlotsEachPixelOnce)
{
  // (0,0)-(5,2): length 5, step 2/5 in 16.16, drawn from both ends; (0,0)-(4,1) has an
  // even length and a middle pixel plotted once.
  const struct
  {
    int x1, y1, x2, y2;
    std::vector<int> expected;
  } cases[] = {
      {0, 0, 5, 2, {100, 100, 0, 0, 0, 0, /**/ 0, 0, 100, 100, 0, 0, /**/ 0, 0, 0, 0, 100, 100}},
      {5, 2, 0, 0, {100, 100, 0, 0, 0, 0, /**/ 0, 0, 100, 100, 0, 0, /**/ 0, 0, 0, 0, 100, 100}},
      {0, 0, 4, 1, {100, 100, 0, 0, 0, 0, /**/ 0, 0, 100, 100, 100, 0, /**/ 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases)
  {
    PixTestBitmap bitmap(6, 3);
    PIX_Line(&bitmap, c.x1, c.y1, c.x2, c.y2, 100, 1.0f, PIX_BLEND_ADD, false);
    EXPECT_TRUE(ChannelIs(bitmap, kBlue, c.expected)) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
  // A steep line is the same walk with the axes swapped.
  PixTestBitmap steep(3, 6);
  PIX_Line(&steep, 0, 0, 2, 5, 100, 1.0f, PIX_BLEND_ADD, false);
  EXPECT_TRUE(ChannelIs(steep, kBlue, {100, 0, 0, 100, 0, 0, 0, 100, 0, 0, 100, 0, 0, 0, 100, 0, 0, 100}));
}

TEST(PixLine, AntialiasedLineSharesEachStepBetweenTwoPixels)
{
  // (0,0)-(5,2): ends at full weight; the fraction 26214 gives steps (m, s) = (153, 102)
  // and then (51, 204), mirrored from the far end.
  PixTestBitmap odd(6, 3);
  PIX_Line(&odd, 0, 0, 5, 2, 0xFF, 1.0f, PIX_BLEND_ADD, true);
  EXPECT_TRUE(ChannelIs(odd, kBlue,
                        {At255(256), At255(153), At255(51), 0, 0, 0, /**/
                         0, At255(102), At255(204), At255(204), At255(102), 0, /**/
                         0, 0, 0, At255(51), At255(153), At255(256)}));

  // (0,0)-(4,1), even length: one step at fraction 16384 (m 191, s 64), then the middle
  // from the final fraction 32768 (m 127, s 128).
  PixTestBitmap even(5, 2);
  PIX_Line(&even, 0, 0, 4, 1, 0xFF, 1.0f, PIX_BLEND_ADD, true);
  EXPECT_TRUE(ChannelIs(even, kBlue,
                        {At255(256), At255(191), At255(127), At255(64), 0, /**/
                         0, At255(64), At255(128), At255(191), At255(256)}));

  // At alpha 0.5 the weights scale: m = ((255 - fr) * w) >> 8, s = (w * fr) >> 8.
  PixTestBitmap half(5, 2);
  PIX_Line(&half, 0, 0, 4, 1, 0xFF, 0.5f, PIX_BLEND_ADD, true);
  EXPECT_TRUE(ChannelIs(half, kBlue,
                        {At255(128), At255(191 * 128 >> 8), At255(127 * 128 >> 8), At255(64 * 128 >> 8), 0, /**/
                         0, At255(64 * 128 >> 8), At255(128 * 128 >> 8), At255(191 * 128 >> 8), At255(128)}));
}

TEST(PixLine, AntialiasedLineInCopyModeIsSymmetric)
{
  PixTestBitmap bitmap(12, 7);
  PIX_Line(&bitmap, 1, 1, 10, 5, 0xFFFFFFFF, 1.0f, PIX_BLEND_COPY, true);
  EXPECT_EQ(bitmap.At(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap.At(10, 5), 0xFFFFFFFFu);
  for (int x = 0; x < 12; ++x)
  {
    int touched = 0;
    for (int y = 0; y < 7; ++y)
    {
      EXPECT_EQ(bitmap.At(x, y), bitmap.At(11 - x, 6 - y)) << x << "," << y;
      touched += bitmap.At(x, y) != 0;
    }
    if (x >= 2 && x <= 9)
    {
      EXPECT_EQ(touched, 2) << "column " << x;
    }
  }
}

TEST(PixLine, DiagonalLines)
{
  // Antialiased in add mode: 3/4 of the weight on the point, 1/4 on its neighbours towards
  // the far end, none beyond the last point.
  PixTestBitmap add(4, 4);
  PIX_Line(&add, 0, 0, 3, 3, 0xFF, 1.0f, PIX_BLEND_ADD, true);
  const int p = At255(192), n = At255(64);
  EXPECT_TRUE(ChannelIs(add, kBlue, {p, n, 0, 0, /**/ n, p, n, 0, /**/ 0, n, p, n, /**/ 0, 0, n, p}));

  // Copy at alpha 1.0 uses the whole-pixel shift forms; the other way round the neighbours
  // lie towards (0,0).
  const PIX_Pixel c = 0xFF80FF40, d = 0x40204060;
  PixTestBitmap copy(3, 3, d);
  PIX_Line(&copy, 2, 2, 0, 0, c, 1.0f, PIX_BLEND_COPY, true);
  EXPECT_EQ(copy.At(2, 2), ThreeQuartersOf(c, d));
  EXPECT_EQ(copy.At(1, 2), QuarterOf(c, d));
  EXPECT_EQ(copy.At(2, 1), QuarterOf(c, d));
  EXPECT_EQ(copy.At(0, 0), ThreeQuartersOf(c, d));
  EXPECT_EQ(copy.At(0, 1), QuarterOf(c, d));
  EXPECT_EQ(copy.At(0, 2), d);

  // Other alphas use the copy formula at w * 3/4 and w / 4.
  PixTestBitmap weighted(2, 2, d);
  PIX_Line(&weighted, 0, 0, 1, 1, c, 0.5f, PIX_BLEND_COPY, true);
  EXPECT_EQ(weighted.At(0, 0), Each(d, c, 0xFF, [](int dc, int sc) { return Copy(dc, sc, 96); }));
  EXPECT_EQ(weighted.At(1, 0), Each(d, c, 0xFF, [](int dc, int sc) { return Copy(dc, sc, 32); }));

  // Plain: every point once with the whole weight.
  PixTestBitmap plain(3, 3);
  PIX_Line(&plain, 0, 2, 2, 0, 100, 1.0f, PIX_BLEND_ADD, false);
  EXPECT_TRUE(ChannelIs(plain, kBlue, {0, 0, 100, 0, 100, 0, 100, 0, 0}));
}

TEST(PixLine, StraightLinesAndCopyShortcuts)
{
  const PIX_Pixel c = 0xFFFFFFFF, d = 0xFFFFFFFF;
  const PIX_Pixel colour = 0xC0806040, back = 0x20406080;
  const struct
  {
    float alpha;
    PIX_Pixel colour, back, expected;
  } cases[] = {
      {1.0f, colour, back, colour},
      {0.5f, c, d, 0xFEFEFEFE},                    // shift form drops the low bit
      {0.501f, c, d, 0xFFFFFFFF},                  // weight 128: exact per-byte average
      {0.501f, colour, back, 0x70606060},          // (C + D) >> 1 per byte
      {0.25f, colour, back, QuarterOf(colour, back)},
      {0.75f, colour, back, ThreeQuartersOf(colour, back)},
      {0.3f, colour, back, Each(back, colour, 0xC0, [](int dc, int sc) { return Copy(dc, sc, 76); })},
  };
  for (const auto& k : cases)
  {
    PixTestBitmap horizontal(4, 2, k.back);
    PIX_Line(&horizontal, 3, 1, 0, 1, k.colour, k.alpha, PIX_BLEND_COPY, true);
    PixTestBitmap vertical(2, 4, k.back);
    PIX_Line(&vertical, 1, 0, 1, 3, k.colour, k.alpha, PIX_BLEND_COPY, false);
    for (int i = 0; i < 4; ++i)
    {
      EXPECT_EQ(horizontal.At(i, 1), k.expected) << k.alpha;
      EXPECT_EQ(horizontal.At(i, 0), k.back);
      EXPECT_EQ(vertical.At(1, i), k.expected) << k.alpha;
      EXPECT_EQ(vertical.At(0, i), k.back);
    }
  }

  PixTestBitmap wide(20, 8);
  PIX_Line(&wide, -10, 5, 30, 5, colour, 1.0f, PIX_BLEND_COPY, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(wide.At(x, y), y == 5 ? colour : 0u) << x << "," << y;
  EXPECT_TRUE(wide.GuardIntact());

  PixTestBitmap point(3, 3);
  PIX_Line(&point, 1, 1, 1, 1, 100, 1.0f, PIX_BLEND_ADD, true);
  EXPECT_TRUE(ChannelIs(point, kBlue, {0, 0, 0, 0, 100, 0, 0, 0, 0}));
}

TEST(PixLine, ModesAndAlpha)
{
  const PIX_Pixel colour = 0x00FF8040, back = 0x80808080;
  // The source-alpha flag is ignored: a colour with alpha 0 is still drawn whole.
  PixTestBitmap flagged(3, 1, back);
  PIX_Line(&flagged, 0, 0, 2, 0, colour, 1.0f, PIX_BLEND_USE_SOURCE_ALPHA, false);
  EXPECT_EQ(flagged.At(1, 0), colour);

  PixTestBitmap multiply(3, 1, back);
  PIX_Line(&multiply, 0, 0, 2, 0, colour, 1.0f, PIX_BLEND_MULTIPLY, false);
  EXPECT_EQ(multiply.At(1, 0), Each(back, colour, 0, [](int dc, int sc) { return Multiply(dc, sc, 256); }));

  for (auto [mode, alpha] : {std::pair{6, 1.0f}, std::pair{0xF3, 1.0f}, std::pair{PIX_BLEND_ADD, 0.0f},
                             std::pair{PIX_BLEND_ADD, 0.001f}})
  {
    PixTestBitmap untouched(4, 4, back);
    PIX_Line(&untouched, 0, 0, 3, 2, colour, alpha, mode, true);
    for (PIX_Pixel p : untouched.Pixels())
      EXPECT_EQ(p, back) << mode << " " << alpha;
  }
}

TEST(PixDrawRect, CornersArePlottedTwice)
{
  PixTestBitmap bitmap(6, 5);
  PIX_DrawRect(&bitmap, 1, 1, 3, 2, 10, 1.0f, PIX_BLEND_ADD);
  EXPECT_TRUE(ChannelIs(bitmap, kBlue,
                        {0, 0, 0, 0, 0, 0, /**/ 0, 20, 10, 10, 20, 0, /**/ 0, 10, 0, 0, 10, 0, /**/
                         0, 20, 10, 10, 20, 0, /**/ 0, 0, 0, 0, 0, 0}));

  PixTestBitmap dot(3, 3);
  PIX_DrawRect(&dot, 1, 1, 0, 0, 10, 1.0f, PIX_BLEND_ADD);
  EXPECT_TRUE(ChannelIs(dot, kBlue, {0, 0, 0, 0, 40, 0, 0, 0, 0}));
}

TEST(PixFillTriangle, RowsAreFilledOnce)
{
  const struct
  {
    const char* what;
    int x[3], y[3];
    // Per row 0..6: first and last filled column, or -1 for none.
    int from[7], to[7];
  } cases[] = {
      // One band. The edges step in 16.16 between the band's ends: 2/3 of a column per
      // row truncated to 43690/65536, so row 3 has not yet moved again.
      {"flat top", {1, 5, 3}, {1, 1, 4}, {-1, 1, 1, 2, 2, -1, -1}, {-1, 5, 5, 4, 4, -1, -1}},
      // Two bands; the middle vertex's row 2 belongs to the upper band only.
      {"middle vertex", {0, 6, 2}, {0, 2, 6}, {0, 0, 0, 1, 1, 1, 1}, {0, 3, 6, 5, 4, 3, 2}},
      {"one row", {5, 1, 3}, {2, 2, 2}, {-1, -1, 1, -1, -1, -1, -1}, {-1, -1, 5, -1, -1, -1, -1}},
      {"clipped", {-20, 30, 3}, {-5, -5, 40}, {0, 0, 0, 0, 0, 0, 0}, {6, 6, 6, 6, 6, 6, 6}},
  };
  for (const auto& c : cases)
  {
    PixTestBitmap bitmap(7, 7);
    PIX_FillTriangle(&bitmap, c.x, c.y, 10, 1.0f, PIX_BLEND_ADD);
    std::vector<int> expected;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x)
        expected.push_back(c.from[y] >= 0 && x >= c.from[y] && x <= c.to[y] ? 10 : 0);
    EXPECT_TRUE(ChannelIs(bitmap, kBlue, expected)) << c.what;
    EXPECT_TRUE(bitmap.GuardIntact()) << c.what;
  }
}

TEST(PixFillTrapezoid, CopyWeightsAndClipping)
{
  const PIX_Pixel colour = 0xFF204080, back = 0x10101010;
  // Ends given right-to-left and bottom first; the top lies above the bitmap.
  PixTestBitmap bitmap(6, 4, back);
  PIX_FillTrapezoid(&bitmap, 4, 1, 3, 1, 4, -3, colour, 0.5f, PIX_BLEND_COPY);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(bitmap.At(x, y), x >= 1 && x <= 4 ? Half(colour, back) : back) << x << "," << y;

  PixTestBitmap weighted(3, 1, back);
  PIX_FillTrapezoid(&weighted, 0, 2, 0, 0, 2, 0, colour, 0.3f, PIX_BLEND_COPY);
  EXPECT_EQ(weighted.At(1, 0), Each(back, colour, 0xFF, [](int dc, int sc) { return Copy(dc, sc, 76); }));
}
