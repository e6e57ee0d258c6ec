// Blit geometry and modes, rectangle fills and the glyph blur.
#include "graphics/pix/PIX_Draw.h"

#include "PixReference.h"
#include "PixTestBitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

using namespace pixref;

namespace
{
// Distinct byte values mark untouched pixels; no SourcePixel can equal it, since every source
// pixel has alpha 0x80.
constexpr PIX_Pixel kBackground = 0x01020304;

// Every source pixel distinct, with an alpha byte that a copy must carry over.
PIX_Pixel SourcePixel(int x, int y) { return 0x80000000u | PIX_Pixel(y) << 16 | PIX_Pixel(x) << 8 | 0x11; }

// Writes through At, so pixel (x, y) holds SourcePixel(x, y) in logical rows even when the bitmap
// is stored bottom-up; the clip test's expectations rely on this.
void FillSource(PixTestBitmap& src)
{
  for (int y = 0; y < src.GetHeight(); ++y)
    for (int x = 0; x < src.GetWidth(); ++x)
      src.At(x, y) = SourcePixel(x, y);
}
} // namespace

// Each case gives a blit position, an optional source rectangle and the block that must arrive;
// every destination pixel must be either the mapped source pixel or the background.
TEST(PixBlit, ClipsSourceAndDestination)
{
  const struct
  {
    int x, y;
    bool hasRect;
    // Read as left, top, right, bottom with exclusive right and bottom, as the expected blocks
    // show: {-1, 0, 4, 1} at x = -2 clips left to 0, moving the destination to -1, then the
    // negative destination skips one more source column, giving destination 0, source 1, width 3.
    int32_t rect[4];
    // The copied block: destination corner, source corner, size (0: nothing).
    int dx, dy, sx, sy, w, h;
  } cases[] = {
      {0, 0, false, {}, 0, 0, 0, 0, 4, 4},
      {-1, -2, false, {}, 0, 0, 1, 2, 3, 2},              // negative destination enters the source
      {3, 0, false, {}, 3, 0, 0, 0, 1, 4},                // cut at the right edge
      {2, 2, true, {1, 1, 3, 3}, 2, 2, 1, 1, 2, 2},
      {0, 0, true, {-1, 0, 2, 2}, 1, 0, 0, 0, 2, 2},      // negative left moves the destination
      {0, 0, true, {0, -3, 1, 2}, 0, 3, 0, 0, 1, 1},      // negative top likewise
      {1, 1, true, {2, 2, 10, 10}, 1, 1, 2, 2, 2, 2},     // rectangle past the source's edges
      {-2, 0, true, {-1, 0, 4, 1}, 0, 0, 1, 0, 3, 1},     // both corrections at once
      {0, 0, true, {1, 1, 1, 3}, 0, 0, 0, 0, 0, 0},       // zero width
      {0, 0, true, {2, 3, 4, 3}, 0, 0, 0, 0, 0, 0},       // zero height
      {4, 0, false, {}, 0, 0, 0, 0, 0, 0},                // starts beyond the destination
      {-4, 0, false, {}, 0, 0, 0, 0, 0, 0},               // ends before it
      {0, 0, true, {5, 0, 8, 2}, 0, 0, 0, 0, 0, 0},       // rectangle beyond the source
      {0, 0, true, {3, 3, 1, 1}, 0, 0, 0, 0, 0, 0},       // inverted rectangle
      {INT_MAX, 0, false, {}, 0, 0, 0, 0, 0, 0},
      {INT_MIN, INT_MIN, false, {}, 0, 0, 0, 0, 0, 0},
      {0, 0, true, {INT_MIN, 0, 2, 2}, 0, 0, 0, 0, 0, 0}, // moves the destination out of reach
      {INT_MAX, 0, true, {-1, 0, 2, 2}, 0, 0, 0, 0, 0, 0},
  };
  // Expectations are in logical coordinates, so top-down and bottom-up storage must give identical
  // results.
  for (bool flipped : {false, true})
    for (const auto& c : cases)
    {
      PixTestBitmap src(4, 4, 0, flipped);
      FillSource(src);
      PixTestBitmap dest(4, 4, kBackground, flipped);
      // Weight 1.0 copy is an exact copy, alpha byte included (the first ModesAndWeights case), so
      // pixels can be compared whole.
      PIX_Blit(&dest, &src, c.x, c.y, c.hasRect ? c.rect : nullptr, 1.0f, PIX_BLEND_COPY);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
          const bool inside = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
          // Case (-1, -2) as a worked example: destination (0, 0) takes source (0 + 1, 0 + 2) =
          // (1, 2).
          const PIX_Pixel want = inside ? SourcePixel(x - c.dx + c.sx, y - c.dy + c.sy) : kBackground;
          ASSERT_EQ(dest.At(x, y), want) << "case x=" << c.x << " y=" << c.y << " at " << x << "," << y
                                         << (flipped ? " flipped" : "");
        }
      // Catches any write outside the visible area, including the padding at the end of each row.
      EXPECT_TRUE(dest.GuardIntact());
    }
}

TEST(PixBlit, MissingBitmapsAndPixelsDrawNothing)
{
  PixTestBitmap dest(4, 4, kBackground);
  PixTestBitmap src(4, 4, 0xFFFFFFFF);
  PIX_MemBitmap empty;
  PIX_Blit(nullptr, &src, 0, 0, nullptr, 1.0f, PIX_BLEND_COPY);
  PIX_Blit(&dest, nullptr, 0, 0, nullptr, 1.0f, PIX_BLEND_COPY);
  PIX_Blit(&dest, &empty, 0, 0, nullptr, 1.0f, PIX_BLEND_COPY);
  PIX_Blit(&empty, &src, 0, 0, nullptr, 1.0f, PIX_BLEND_COPY);
  // Every call lacks a target, a source, pixels or weight; an alpha of 0.003 gives 0.003 * 256 =
  // 0.77, truncated to 0.
  PIX_Blit(&dest, &src, 0, 0, nullptr, 0.0f, PIX_BLEND_ADD);
  PIX_Blit(&dest, &src, 0, 0, nullptr, 0.003f, PIX_BLEND_ADD); // weight 0
  for (PIX_Pixel p : dest.Pixels())
    EXPECT_EQ(p, kBackground);
}

TEST(PixBlit, ModesAndWeights)
{
  const PIX_Pixel d = 0x60C08040;
  const PIX_Pixel s = 0x9020F0A0; // its own alpha 0x90 = 144
  // Equals s's alpha byte; Each passes it as the source value for the alpha channel.
  const int sa = 144;
  const struct
  {
    PIX_BlendMode mode;
    float alpha;
    PIX_Pixel expected;
  } cases[] = {
      {PIX_BLEND_COPY, 1.0f, s},
      {PIX_BLEND_COPY, 0.999f, Each(d, s, sa, [](int dc, int sc) { return Copy(dc, sc, 255); })},
      {PIX_BLEND_COPY, 0.5f, Half(d, s)},
      {PIX_BLEND_COPY, 0.501f, Each(d, s, sa, [](int dc, int sc) { return Copy(dc, sc, 128); })},
      {PIX_BLEND_COPY, -0.5f, d}, // below weight 1 copy draws nothing
      {PIX_BLEND_ADD, 0.6f, Each(d, s, sa, [](int dc, int sc) { return Add(dc, sc, 153); })},
      {PIX_BLEND_DODGE, 0.6f, Each(d, s, sa, [](int dc, int sc) { return Dodge(dc, sc, 153); })},
      {PIX_BLEND_MULTIPLY, 0.6f, Each(d, s, sa, [](int dc, int sc) { return Multiply(dc, sc, 153); })},
      {PIX_BLEND_OVERLAY, 0.6f, Each(d, s, sa, [](int dc, int sc) { return Overlay(dc, sc, 153); })},
      {6, 1.0f, d},
      {0xEF, 0.6f, d},
      // Source alpha: the weight scaled by (144 + 1) / 256.
      {PIX_BLEND_USE_SOURCE_ALPHA | PIX_BLEND_COPY, 1.0f,
       Pix(std::min(255, 0x60 + sa), Copy(0xC0, 0x20, 256 - (255 - sa)), Copy(0x80, 0xF0, 256 - (255 - sa)),
           Copy(0x40, 0xA0, 256 - (255 - sa)))},
      {PIX_BLEND_USE_SOURCE_ALPHA | PIX_BLEND_COPY, 0.75f,
       Pix(std::min(255, 0x60 + SourceAlphaWeight(192, sa)), Copy(0xC0, 0x20, SourceAlphaWeight(192, sa)),
           Copy(0x80, 0xF0, SourceAlphaWeight(192, sa)), Copy(0x40, 0xA0, SourceAlphaWeight(192, sa)))},
      {PIX_BLEND_USE_SOURCE_ALPHA | PIX_BLEND_ADD, 0.75f,
       Each(d, s, sa, [](int dc, int sc) { return Add(dc, sc, SourceAlphaWeight(192, 144)); })},
      {PIX_BLEND_USE_SOURCE_ALPHA | PIX_BLEND_DODGE, 0.75f,
       Each(d, s, sa, [](int dc, int sc) { return Dodge(dc, sc, SourceAlphaWeight(192, 144)); })},
      {PIX_BLEND_USE_SOURCE_ALPHA | PIX_BLEND_MULTIPLY, 0.75f,
       Each(d, s, sa, [](int dc, int sc) { return MultiplyWithSourceAlpha(dc, sc, SourceAlphaWeight(192, 144)); })},
      {PIX_BLEND_USE_SOURCE_ALPHA | PIX_BLEND_OVERLAY, 0.75f,
       Each(d, s, sa, [](int dc, int sc) { return Overlay(dc, sc, SourceAlphaWeight(192, 144)); })},
      {PIX_BLEND_USE_SOURCE_ALPHA | 6, 1.0f, d},
      // Channel copy: only the named byte changes, whatever the alpha.
      {0xF3, 0.1f, (d & 0xFFFFFF00u) | 0x90},                   // source alpha into destination blue
      {PIX_BLEND_CHANNEL_COPY | (2 << 2) | 1, 1.0f, 0x60F08040}, // source green into destination red
      {PIX_BLEND_USE_SOURCE_ALPHA | 0xF0 | (3 << 2) | 0, 0.5f, 0xA0C08040},
  };
  // A fresh pair per case, so no case sees an earlier result; all six pixels must match.
  for (const auto& c : cases)
  {
    PixTestBitmap dest(3, 2, d);
    PixTestBitmap src(3, 2, s);
    PIX_Blit(&dest, &src, 0, 0, nullptr, c.alpha, c.mode);
    for (PIX_Pixel p : dest.Pixels())
      ASSERT_EQ(p, c.expected) << std::hex << "mode " << c.mode << " alpha " << c.alpha;
  }
}

TEST(PixBlit, HalfCopyOfWhiteOverWhiteDropsTheLowBit)
{
  PixTestBitmap dest(2, 2, 0xFFFFFFFF);
  PixTestBitmap src(2, 2, 0xFFFFFFFF);
  // The shift form halves each byte before adding: 127 + 127 = 254, so the result is 0xFE, not
  // 0xFF.
  PIX_Blit(&dest, &src, 0, 0, nullptr, 0.5f, PIX_BLEND_COPY);
  for (PIX_Pixel p : dest.Pixels())
    EXPECT_EQ(p, 0xFEFEFEFEu);
}

// Weights 0.5, 0.25 and 0.75 of a copy use the shift forms; for blue, QuarterOf gives 0xC3 >> 2 +
// 0x40 >> 1 + 0x40 >> 2 = 48 + 32 + 16 = 96. Add at 0.5 still uses the general formula with weight
// 128.
TEST(PixFillRect, CopyWeightsAndAlphaByte)
{
  const PIX_Pixel d = 0x10203040;
  const PIX_Pixel c = 0xFF8041C3;
  const struct
  {
    float alpha;
    PIX_BlendMode mode;
    PIX_Pixel expected;
  } cases[] = {
      {1.0f, PIX_BLEND_COPY, c},
      {0.5f, PIX_BLEND_COPY, Half(c, d)}, // alpha byte averaged too
      {0.25f, PIX_BLEND_COPY, QuarterOf(c, d)},
      {0.75f, PIX_BLEND_COPY, ThreeQuartersOf(c, d)},
      // Weight 76: the alpha byte moves towards 76, not towards the colour's 255.
      {0.3f, PIX_BLEND_COPY, Each(d, c, 76, [](int dc, int sc) { return Copy(dc, sc, 76); })},
      // The colour's alpha 255 scales 1.0 to 1.0.
      {1.0f, PIX_BLEND_USE_SOURCE_ALPHA | PIX_BLEND_COPY, c},
      {0.5f, PIX_BLEND_ADD, Each(d, c, 128, [](int dc, int sc) { return Add(dc, sc, 128); })},
      {1.0f, PIX_BLEND_MULTIPLY, Each(d, c, 256, [](int dc, int sc) { return Multiply(dc, sc, 256); })},
      {0.4f, PIX_BLEND_DODGE, Each(d, c, 102, [](int dc, int sc) { return Dodge(dc, sc, 102); })},
      {0.4f, PIX_BLEND_OVERLAY, Each(d, c, 102, [](int dc, int sc) { return Overlay(dc, sc, 102); })},
      {1.0f, 6, d},
      {0.0f, PIX_BLEND_COPY, d},
  };
  for (const auto& k : cases)
  {
    PixTestBitmap bitmap(3, 3, d);
    PIX_FillRect(&bitmap, 0, 0, 3, 3, c, k.alpha, k.mode);
    for (PIX_Pixel p : bitmap.Pixels())
      ASSERT_EQ(p, k.expected) << std::hex << "alpha " << k.alpha << " mode " << k.mode;
  }
}

TEST(PixFillRect, SourceAlphaFlagScalesByTheColoursAlpha)
{
  const PIX_Pixel d = 0x10203040;
  PixTestBitmap bitmap(2, 2, d);
  PIX_FillRect(&bitmap, 0, 0, 2, 2, 0x00FFFFFF, 1.0f, PIX_BLEND_USE_SOURCE_ALPHA); // alpha 0: nothing
  EXPECT_EQ(bitmap.At(1, 1), d);
  // 128/255 of 1.0 is weight 128, the half shortcut.
  PIX_FillRect(&bitmap, 0, 0, 2, 2, 0x80FFFFFF, 1.0f, PIX_BLEND_USE_SOURCE_ALPHA);
  EXPECT_EQ(bitmap.At(1, 1), Half(0x80FFFFFF, d));
}

// Expected areas require clipping without wraparound: at (1, 1) with INT_MAX sizes the end must
// stop at 4, and INT_MIN + INT_MAX = -1 must fill nothing.
TEST(PixFillRect, Clipping)
{
  const struct
  {
    int x, y, w, h;
    // Example: (-1, 2, 3, 5) spans columns -1..1 and rows 2..6, clipped to columns 0..1 and rows
    // 2..3.
    int left, top, right, bottom; // filled area, exclusive ends
  } cases[] = {
      {1, 1, 2, 2, 1, 1, 3, 3},         {-1, 2, 3, 5, 0, 2, 2, 4},   {-3, 0, 3, 4, 0, 0, 0, 0},
      {2, -2, 9, 3, 2, 0, 4, 1},        {4, 0, 1, 1, 0, 0, 0, 0},    {0, 0, 0, 4, 0, 0, 0, 0},
      {INT_MIN, 0, INT_MAX, 4, 0, 0, 0, 0}, {1, 1, INT_MAX, INT_MAX, 1, 1, 4, 4},
      {-2, -2, INT_MIN, 4, 0, 0, 0, 0},
  };
  for (const auto& c : cases)
  {
    PixTestBitmap bitmap(4, 4, 0);
    PIX_FillRect(&bitmap, c.x, c.y, c.w, c.h, 0xFFFFFFFF, 1.0f, PIX_BLEND_COPY);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
      {
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        ASSERT_EQ(bitmap.At(x, y), inside ? 0xFFFFFFFFu : 0u) << c.x << "," << c.y << " " << c.w << "x" << c.h;
      }
    EXPECT_TRUE(bitmap.GuardIntact());
  }
}

namespace
{
// The blur written out plainly: every neighbour from the unblurred image except the last
// row's upper neighbour, which is taken as already blurred.
std::vector<PIX_Pixel> ReferenceBlur(PixTestBitmap& bitmap, int w, int h)
{
  const int width = bitmap.GetWidth();
  std::vector<PIX_Pixel> orig = bitmap.Pixels();
  std::vector<PIX_Pixel> out = orig;
  // Shifts each byte on its own. Adding whole pixels then stays per byte because no byte sum
  // exceeds 127 + 63 + 31 + 31 = 252, so nothing carries into the next byte.
  auto part = [](PIX_Pixel p, int shift) {
    PIX_Pixel r = 0;
    for (int c = 0; c < 4; ++c)
      r |= PIX_Pixel(Byte(p, c) >> shift) << (8 * c);
    return r;
  };
  // Only the w x h area is blurred; pixels beyond it keep their copies from orig. Indexing uses
  // the full bitmap width.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      auto o = [&](int xx, int yy) { return orig[size_t(yy * width + xx)]; };
      // With h = 2 this makes row 1 read the already blurred row 0.
      const PIX_Pixel up = y == 0 ? 0 : (y == h - 1 ? out[size_t((y - 1) * width + x)] : o(x, y - 1));
      const PIX_Pixel down = y == h - 1 ? 0 : o(x, y + 1);
      const PIX_Pixel left = x == 0 ? 0 : o(x - 1, y);
      const PIX_Pixel right = x == w - 1 ? 0 : o(x + 1, y);
      const bool edgeRow = y == 0 || y == h - 1;
      const bool edgeCol = x == 0 || x == w - 1;
      // An edge pixel has one neighbour on that axis: the next one on the first row or column, the
      // previous one on the last.
      const PIX_Pixel vertical = y == 0 ? down : up;
      const PIX_Pixel horizontal = x == 0 ? right : left;
      PIX_Pixel v = part(o(x, y), 1);
      // Corners take a half of themselves plus quarters of both neighbours, edges a half, a
      // quarter inward and eighths along the edge, interior pixels a half plus four eighths.
      if (edgeRow && edgeCol)
        v += part(horizontal, 2) + part(vertical, 2);
      else if (edgeRow)
        v += part(vertical, 2) + part(left, 3) + part(right, 3);
      else if (edgeCol)
        v += part(horizontal, 2) + part(up, 3) + part(down, 3);
      else
        v += part(left, 3) + part(right, 3) + part(up, 3) + part(down, 3);
      out[size_t(y * width + x)] = v;
    }
  return out;
}

void FillRandom(PixTestBitmap& bitmap, unsigned seed)
{
  // Each 32-bit output fills all four bytes, alpha included; the fixed seed makes every run see
  // the same data.
  std::mt19937 gen(seed);
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      bitmap.At(x, y) = gen();
}
} // namespace

TEST(PixBlur, MatchesThePlainBlur)
{
  // The reference is given the blur size clamped to the bitmap, while PIX_BlurBitmap gets the raw
  // size, so a 100 x 100 request on 7 x 3 must be clamped the same way.
  const struct
  {
    int width, height, blurW, blurH;
  } cases[] = {
      {2, 2, 2, 2},       {5, 4, 5, 4},  {6, 5, 3, 2}, // part of the bitmap; the rest stays
      {7, 3, 100, 100},                                // area limited to the bitmap
      {1030, 4, 1030, 4},                              // wider than the stack rows
  };
  for (const auto& c : cases)
  {
    PixTestBitmap bitmap(c.width, c.height);
    // The seed is derived from the size, so every case gets different but repeatable pixels.
    FillRandom(bitmap, unsigned(c.width * 31 + c.height));
    const std::vector<PIX_Pixel> expected =
        ReferenceBlur(bitmap, std::min(c.blurW, c.width), std::min(c.blurH, c.height));
    PIX_BlurBitmap(&bitmap, c.blurW, c.blurH);
    ASSERT_EQ(bitmap.Pixels(), expected) << c.width << "x" << c.height;
    EXPECT_TRUE(bitmap.GuardIntact());
  }
}

TEST(PixBlur, WorksOnTheRegisteredGlyphBitmapOnly)
{
  PixTestBitmap bitmap(4, 4);
  FillRandom(bitmap, 7);
  const std::vector<PIX_Pixel> before = bitmap.Pixels();
  // With no registered bitmap, PIX_Blur must leave this unregistered bitmap alone.
  PIX_SetGlyphBitmap(nullptr);
  PIX_Blur(4, 4);
  EXPECT_EQ(bitmap.Pixels(), before);

  PIX_SetGlyphBitmap(&bitmap);
  PIX_Blur(1, 4); // below 2 in either direction: nothing
  PIX_Blur(4, 1);
  EXPECT_EQ(bitmap.Pixels(), before);
  // Taken before the blur, from the still unchanged pixels, since the blur works in place.
  const std::vector<PIX_Pixel> expected = ReferenceBlur(bitmap, 4, 4);
  PIX_Blur(4, 4);
  EXPECT_EQ(bitmap.Pixels(), expected);
  // Clears the registration before the local bitmap goes out of scope, so no later test reaches it
  // through PIX_Blur.
  PIX_SetGlyphBitmap(nullptr);
}
