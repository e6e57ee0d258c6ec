// Every drawing operation keeps inside its bitmap: random shapes around and across a small
// bitmap (stored either way up) in every mode, and coordinates at the ends of the int and
// float ranges, must leave the guard pixels around the bitmap untouched and must finish.
#include "graphics/pix/PIX_Draw.h"

#include "PixTestBitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <random>

namespace
{
// A single seeded generator feeds every random choice, so the sequence of shapes depends only on
// how many values each call to DrawOne draws and in what order; reordering any draw below changes
// every later shape and the expected scene hash.
struct Shapes
{
  // The std::mt19937 output sequence is fixed by the standard, so this seed yields the same values
  // on every platform, which the exact hash check relies on.
  std::mt19937 gen{20240611};

  // gen() % 90 gives 0..89; minus 40 gives -40..49, so shapes start and end on every side outside
  // the 13x9 bitmap as well as inside it.
  int Coord() { return int(gen() % 90) - 40; }
  // Tenths from -40.0 to 49.9: for example, 123 - 400 = -277 gives -27.7, so float shapes also
  // land between pixel centres.
  float FloatCoord() { return float(int(gen() % 900) - 400) / 10.0f; }
  float Alpha()
  {
    const float alphas[] = {1.0f, 0.5f, 0.25f, 0.75f, 0.3f, 0.999f, 0.501f};
    // The modulus must equal the array's length; adding a value without changing it leaves that
    // value unreachable. The same holds for the 13 modes.
    return alphas[gen() % 7];
  }
  PIX_BlendMode Mode()
  {
    const PIX_BlendMode modes[] = {0, 1, 2, 3, 4, 5, 6, 0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005};
    return modes[gen() % 13];
  }
  // Any 32-bit value, so every byte of the colour, alpha included, is random.
  PIX_Pixel Colour() { return PIX_Pixel(gen()); }

  // Every random value is drawn in a fixed order (not as call arguments, whose order of
  // evaluation the compiler chooses), so that every build draws the same scene.
  void DrawOne(PIX_IBitmap* bitmap)
  {
    // Values 0..8 pick a shape; 9 falls to the default branch, a blit.
    const unsigned kind = gen() % 10;
    // These draws happen for every shape whether or not the chosen kind uses them.
    int c[6];
    for (int& v : c)
      v = Coord();
    float f[5];
    for (float& v : f)
      v = FloatCoord();
    const PIX_Pixel colour = Colour();
    const float alpha = Alpha();
    const PIX_BlendMode mode = Mode();
    const bool antialias = gen() % 2 == 0;
    const float radii[] = {1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};
    const unsigned radiusPick = gen();
    // Odd picks take one of six fixed radii (pick 7: 7 / 2 = 3, radii[3] = 3.0); even picks give
    // 0.0..29.9 (pick 1234: 1234 % 300 = 34, giving 3.4).
    const float radius = radiusPick % 2 ? radii[(radiusPick / 2) % 6] : float(radiusPick % 300) / 10.0f;
    switch (kind)
    {
    case 0:
      PIX_Line(bitmap, c[0], c[1], c[2], c[3], colour, alpha, mode, antialias);
      break;
    case 1:
      PIX_DrawRect(bitmap, c[0], c[1], c[2], c[3], colour, alpha, mode);
      break;
    case 2:
      PIX_FillRect(bitmap, c[0], c[1], c[2], c[3], colour, alpha, mode);
      break;
    case 3:
      PIX_FillTrapezoid(bitmap, c[0], c[1], c[2], c[3], c[4], c[5], colour, alpha, mode);
      break;
    case 4:
    {
      const int32_t x[3] = {c[0], c[1], c[2]};
      const int32_t y[3] = {c[3], c[4], c[5]};
      PIX_FillTriangle(bitmap, x, y, colour, alpha, mode);
      break;
    }
    case 5:
      PIX_Circle(bitmap, f[0], f[1], radius, colour, alpha, mode);
      break;
    case 6:
      // The angles are f / 4, so they range from -10.0 to 12.475.
      PIX_Arc(bitmap, f[0], f[1], radius, f[2] / 4.0f, f[3] / 4.0f, colour, alpha, mode);
      break;
    case 7:
      // & 7 yields 0..7 even for negative c[4]; for example, -3 & 7 = 5.
      PIX_RoundRect(bitmap, f[0], f[1], f[2], f[3], float(c[4] & 7), colour, alpha, mode);
      break;
    case 8:
    {
      // 35 random bytes, as many as 5 * 7.
      uint8_t mask[5 * 7];
      for (uint8_t& m : mask)
        m = uint8_t(gen());
      PIX_DrawAlphaMask(bitmap, c[0], c[1], colour, mask, 5, 5, 7, alpha, mode);
      break;
    }
    default:
    {
      // The low four bits plus one give each side 1..16, never zero.
      PixTestBitmap src(1 + (c[4] & 15), 1 + (c[5] & 15));
      for (int y = 0; y < src.GetHeight(); ++y)
        for (int x = 0; x < src.GetWidth(); ++x)
          src.At(x, y) = Colour();
      const int32_t rect[4] = {c[0], c[1], c[2], c[3]};
      const bool withRect = gen() % 2 == 0;
      // One blit in five uses a mode from 0xF0..0xFF; the rest reuse the shape's random mode. The
      // conditional operator sequences the two gen() calls.
      const PIX_BlendMode blitMode = gen() % 5 == 0 ? PIX_BlendMode(0xF0 | (gen() % 16)) : mode;
      // The position is truncated toward zero from the float coordinates; half the blits pass no
      // rectangle.
      PIX_Blit(bitmap, &src, int(f[4]), int(f[0]), withRect ? rect : nullptr, alpha, blitMode);
      break;
    }
    }
  }
};

// FNV-1a over the pixels.
uint32_t Hash(PixTestBitmap& bitmap)
{
  uint32_t h = 2166136261u;
  for (PIX_Pixel p : bitmap.Pixels())
    for (int i = 0; i < 4; ++i)
      h = (h ^ ((p >> (8 * i)) & 0xFF)) * 16777619u;
  return h;
}
} // namespace

TEST(PixClipping, RandomShapesStayInside)
{
  Shapes shapes;
  // One Shapes object continues across both passes, so the flipped pass draws a different scene.
  for (bool flipped : {false, true})
  {
    PixTestBitmap bitmap(13, 9, 0x80808080, flipped);
    uint32_t scene = 0;
    for (int i = 0; i < 6000; ++i)
    {
      shapes.DrawOne(&bitmap);
      // Checking after each shape reports the first shape that wrote outside.
      ASSERT_TRUE(bitmap.GuardIntact()) << "shape " << i << (flipped ? " flipped" : "");
      // Unsigned arithmetic wraps modulo 2^32, and multiplying by 31 makes the result depend on
      // the order of the per-shape hashes.
      scene = scene * 31u + Hash(bitmap);
    }
    // Every step is exact integer or fixed single/double-precision arithmetic, so the 32-bit
    // and 64-bit builds must pass through the very same pixels as the native build does.
    if (!flipped)
    {
      EXPECT_EQ(scene, 408641598u) << scene;
    }
  }
}

TEST(PixClipping, ExtremeCoordinates)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The extremes and their neighbours make spans such as INT_MAX - INT_MIN exceed the int range.
  const int32_t big[] = {INT_MIN, INT_MIN + 1, -1000000, -1, 0, 5, 1000000, INT_MAX - 1, INT_MAX};
  // One bitmap is reused for every pair, so damage from any pair shows up at that pair's guard
  // check.
  PixTestBitmap bitmap(13, 9);
  for (int32_t a : big)
    for (int32_t b : big)
    {
      PIX_Line(&bitmap, a, b, b, a, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD, true);
      PIX_Line(&bitmap, a, 3, b, 7, 0xFFFFFFFF, 0.3f, PIX_BLEND_COPY, false);
      PIX_DrawRect(&bitmap, a, b, a, b, 0xFFFFFFFF, 1.0f, PIX_BLEND_COPY);
      PIX_FillRect(&bitmap, a, b, b, a, 0xFFFFFFFF, 0.3f, PIX_BLEND_COPY);
      PIX_FillTrapezoid(&bitmap, a, b, a, b, a, b, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD);
      const int32_t x[3] = {a, b, 6};
      const int32_t y[3] = {b, 4, a};
      PIX_FillTriangle(&bitmap, x, y, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD);
      PIX_DrawAlphaMask(&bitmap, a, b, 0xFFFFFFFF, reinterpret_cast<const uint8_t*>("\xff\xff\xff\xff"), 2, 2, 2,
                        1.0f, PIX_BLEND_COPY);
      ASSERT_TRUE(bitmap.GuardIntact()) << a << " " << b;
    }
  // The values at 3e9 and beyond lie outside the int32 range; NaN and the infinities reach every
  // float parameter.
  const float floats[] = {-inf, -1e30f, -3e9f, -1e6f, -2.5f, 0.0f, 4.0f, 1e6f, 3e9f, 1e30f, inf, nan};
  for (float a : floats)
    for (float b : floats)
    {
      PIX_Circle(&bitmap, a, 4.0f, b, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD);
      // Here b is the alpha, so alpha also receives NaN, infinities and negatives.
      PIX_Circle(&bitmap, 6.0f, a, 4.0f, 0xFFFFFFFF, b, PIX_BLEND_ADD);
      PIX_Arc(&bitmap, 6.0f, 4.0f, 5.0f, a, b, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD);
      PIX_Arc(&bitmap, a, b, 3.0f, 0.0f, 1.0f, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD);
      PIX_RoundRect(&bitmap, a, b, 8.0f, 6.0f, 3.0f, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD);
      PIX_RoundRect(&bitmap, 1.0f, 1.0f, a, b, 3.0f, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD);
      PIX_DrawSmallCircle(&bitmap, a, b, 2.0f, 0xFFFFFFFF, 1.0f, PIX_BLEND_ADD);
      // NaN > 0 is false, so a NaN b selects copy mode.
      PIX_FillRect(&bitmap, 0, 0, 13, 9, 0x10101010, a, b > 0 ? PIX_BLEND_ADD : PIX_BLEND_COPY);
      ASSERT_TRUE(bitmap.GuardIntact()) << a << " " << b;
    }
}
