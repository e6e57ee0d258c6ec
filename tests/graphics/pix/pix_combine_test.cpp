// The per-pixel combine operations against plain per-byte versions of their formulas,
// written here with floating-point truncation instead of integer division.
#include "graphics/pix/PIX_Combine.h"
#include "PixReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace
{
using namespace pixref;

// These wrappers give the pixref formulas the plain RefFn signature that SweepAgainstReference
// takes.
int RefCopy(int d, int s, int w) { return Copy(d, s, w); }
int RefAdd(int d, int s, int w) { return Add(d, s, w); }
int RefDodge(int d, int s, int w) { return Dodge(d, s, w); }
int RefMultiply(int d, int s, int w) { return Multiply(d, s, w); }
int RefOverlay(int d, int s, int w) { return Overlay(d, s, w); }

// Destination and source pixels whose four bytes all differ but follow one swept value,
// so that one sweep exercises every channel, alpha included.
PIX_Pixel SweepDest(int d) { return Pix(d, 255 - d, d ^ 0x5A, (d * 7) & 255); }
// By Pix's order (alpha, red, green, blue), the source alpha byte stays 0x33 while the colours
// follow s; the alpha check uses sa instead.
PIX_Pixel SweepSource(int s) { return Pix(0x33, s ^ 0xA5, 255 - s, s); }

using CombineFn = void (*)(PIX_Pixel*, PIX_Pixel, int, int);
using RefFn = int (*)(int, int, int);

// The weights span 0 to 256, which is full weight per the alpha table, and include both sides of
// 128 and of the ends.
const int kWeights[] = {0, 1, 37, 64, 128, 129, 192, 255, 256};

// Every destination byte against every source byte, the alpha channel fed with sa = s.
void SweepAgainstReference(CombineFn combine, RefFn reference, const char* name)
{
  // That is 9 * 256 * 256 = 589824 combines per operation; ASSERT stops the sweep at the first
  // mismatch.
  for (int w : kWeights)
    for (int d = 0; d < 256; ++d)
      for (int s = 0; s < 256; ++s)
      {
        const PIX_Pixel dest = SweepDest(d);
        const PIX_Pixel src = SweepSource(s);
        PIX_Pixel out = dest;
        // s is passed as sa, so the alpha result must follow s and not the source's own alpha
        // byte.
        combine(&out, src, s, w);
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(Byte(out, c), reference(Byte(dest, c), Byte(src, c), w))
              << name << " channel " << c << " d=" << d << " s=" << s << " w=" << w;
        ASSERT_EQ(Byte(out, 3), reference(Byte(dest, 3), s, w)) << name << " alpha d=" << d << " s=" << s << " w=" << w;
      }
}

// These wrappers have the CombineFn signature, so copy and multiply can be passed like the
// operations that are passed directly.
void CopyOp(PIX_Pixel* d, PIX_Pixel s, int sa, int w) { PIX_CombineCopy(d, s, sa, w); }
void MultiplyOp(PIX_Pixel* d, PIX_Pixel s, int sa, int w) { PIX_CombineMultiply(d, s, sa, w); }
} // namespace

// The weight is alpha * 256 truncated toward zero and clamped to -256..256, with NaN giving 0. For
// example, 0.3 gives 76.8, which becomes 76; 0.501 gives 128.256, which becomes 128; -1e30 clamps
// to -256.
TEST(PixCombine, AlphaBecomesTruncatedWeight)
{
  const struct
  {
    float alpha;
    int weight;
  } cases[] = {
      {1.0f, 256}, {0.5f, 128}, {0.999f, 255}, {0.501f, 128}, {0.3f, 76}, {0.25f, 64}, {0.0f, 0}, {0.003f, 0},
      {-0.5f, -128}, {1.5f, 256}, {1e30f, 256}, {-1e30f, -256},
      {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 256},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PIX_AlphaWeight(c.alpha), c.weight) << c.alpha;
}

TEST(PixCombine, KnownCases)
{
  const PIX_Pixel white = 0xFFFFFFFF;
  const struct
  {
    const char* what;
    // This can be a wrapper or a library function, as long as the signature matches.
    void (*op)(PIX_Pixel*, PIX_Pixel, int, int);
    PIX_Pixel dest;
    PIX_Pixel src;
    int sa;
    int w;
    PIX_Pixel expected;
  } cases[] = {
      {"multiply by 255 at full weight loses one step", MultiplyOp, white, white, 255, 256, 0xFEFEFEFE},
      {"multiply halves by 128", MultiplyOp, 0x80FF4020, 0x00808080, 128, 256, 0x407F2010},
      {"overlay with 128 at full weight is the identity", PIX_CombineOverlay, 0x12345678, 0x00808080, 128, 256,
       0x12345678},
      {"dodge at a weighted 255 saturates every non-zero byte", PIX_CombineDodge, 0x00FF0180, 0x00FFFFFF, 255, 256,
       0x00FFFFFF},
      {"dodge just below saturation divides by 2", PIX_CombineDodge, 0x01010101, 0x00FEFEFE, 254, 256, 0x80808080},
      {"add of white onto white stays white", PIX_CombineAdd, white, white, 255, 256, white},
      {"add of a transparent colour under source alpha changes nothing", PIX_CombineAddSourceAlpha, 0x10203040,
       0x00FFFFFF, 0, 256, 0x10203040},
      {"add under source alpha 127 adds half", PIX_CombineAddSourceAlpha, 0x10203040, 0x00404040, 127, 256,
       0x4F405060},
      {"dodge under source alpha 127 dodges at half weight", PIX_CombineDodgeSourceAlpha, 0x00808080, 0x00FFFFFF,
       127, 256, 0x00FEFEFE},
      {"multiply under source alpha 0 changes nothing", PIX_CombineMultiplySourceAlpha, 0x80808080, 0, 0, 256,
       0x80808080},
      {"copy at full weight replaces, alpha from sa", CopyOp, 0x11223344, 0x00AABBCC, 0x7F, 256, 0x7FAABBCC},
      {"copy at weight 0 keeps", CopyOp, 0x11223344, 0x00AABBCC, 0x7F, 0, 0x11223344},
      {"hsv: a neutral source keeps a grey", PIX_CombineHsvAdjust, 0xFF646464, 0x00808080, 0x80, 256, 0x80646464},
      {"hsv: half a turn of hue takes red to cyan", PIX_CombineHsvAdjust, 0xFFFF0000, 0x00008080, 0xFF, 256,
       0xFF00FFFF},
      {"hsv: a fill's weight of 256 as alpha saturates at 255", PIX_CombineHsvAdjust, 0x00646464, 0x00808080, 256,
       256, 0xFF646464},
  };
  for (const auto& c : cases)
  {
    PIX_Pixel d = c.dest;
    c.op(&d, c.src, c.sa, c.w);
    EXPECT_EQ(d, c.expected) << c.what;
  }
}

// In the last case, red keeps 255 * 155 / 256 = 154.4, truncated to 154, and the alpha of 0x20
// grows to 132.
TEST(PixCombine, CopyWithSourceAlphaAtFullWeight)
{
  const struct
  {
    PIX_Pixel dest;
    PIX_Pixel src;
    int sa;
    PIX_Pixel expected;
  } cases[] = {
      {0x40FF00FF, 0x0000FF00, 0, 0x40FF00FF},   // transparent: nothing
      {0x40FF00FF, 0x00123456, 255, 0xFF123456}, // opaque: replaced, alpha 255
      // 254 keeps 1/256 of the old colour (truncated away here) and the alpha saturates.
      {0x40FF00FF, 0x0000FF00, 254, 0xFF00FF00},
      // 100: alpha grows by 100; colours keep 155/256 of the difference.
      {0x20FF0000, 0x000000FF, 100, Pix(0x20 + 100, 154, 0, 255 + Div(-255 * 155, 256))},
  };
  for (const auto& c : cases)
  {
    PIX_Pixel d = c.dest;
    PIX_CombineCopySourceAlpha(&d, c.src, c.sa);
    EXPECT_EQ(d, c.expected) << std::hex << c.dest << " sa " << std::dec << c.sa;
  }
}

TEST(PixCombine, PlainOperationsMatchTheirFormulasOverAllBytes)
{
  SweepAgainstReference(CopyOp, RefCopy, "copy");
  SweepAgainstReference(PIX_CombineAdd, RefAdd, "add");
  SweepAgainstReference(PIX_CombineDodge, RefDodge, "dodge");
  SweepAgainstReference(MultiplyOp, RefMultiply, "multiply");
  SweepAgainstReference(PIX_CombineOverlay, RefOverlay, "overlay");
}

TEST(PixCombine, SourceAlphaOperationsMatchTheirFormulasOverAllBytes)
{
  const int alphas[] = {0, 1, 64, 127, 128, 200, 254, 255};
  for (int sa : alphas)
    for (int w : {1, 77, 128, 255, 256})
    {
      // There is one combined weight per (sa, w) pair, computed outside the byte loops.
      const int ws = SourceAlphaWeight(w, sa);
      for (int d = 0; d < 256; ++d)
        for (int s = 0; s < 256; ++s)
        {
          const PIX_Pixel dest = SweepDest(d);
          const PIX_Pixel src = SweepSource(s);
          PIX_Pixel add = dest, dodge = dest, multiply = dest, copy = dest;
          PIX_CombineAddSourceAlpha(&add, src, sa, w);
          PIX_CombineDodgeSourceAlpha(&dodge, src, sa, w);
          PIX_CombineMultiplySourceAlpha(&multiply, src, sa, w);
          PIX_CombineCopySourceAlphaWeighted(&copy, src, sa, w);
          for (int c = 0; c < 4; ++c)
          {
            const int dc = Byte(dest, c);
            // The alpha channel is compared with sa itself, not with the source's alpha byte.
            const int sc = c == 3 ? sa : Byte(src, c);
            // Add and multiply must leave the byte unchanged at sa 0; dodge is held to the formula
            // at every sa.
            ASSERT_EQ(Byte(add, c), sa == 0 ? dc : RefAdd(dc, sc, ws)) << "add c" << c << " d" << d << " s" << s;
            ASSERT_EQ(Byte(dodge, c), RefDodge(dc, sc, ws)) << "dodge c" << c << " d" << d << " s" << s;
            ASSERT_EQ(Byte(multiply, c), sa == 0 ? dc : MultiplyWithSourceAlpha(dc, sc, ws))
                << "multiply c" << c << " d" << d << " s" << s;
            // Weighted copy raises alpha by ws, saturating at 255, and blends the colours.
            const int expectedCopy = sa == 0 ? dc : (c == 3 ? std::min(255, dc + ws) : RefCopy(dc, sc, ws));
            ASSERT_EQ(Byte(copy, c), expectedCopy) << "copy c" << c << " d" << d << " s" << s << " sa" << sa;
          }
        }
    }
}

namespace
{
// The hue/saturation/value adjustment, written out from its description.
PIX_Pixel RefHsv(PIX_Pixel dest, PIX_Pixel src, int sa, int w)
{
  // k(i) = 65536 / i - 1, with 0 at i = 0 to avoid dividing by zero; for example, k(255) = 257 - 1
  // = 256.
  auto k = [](int i) { return i == 0 ? 0 : 65536 / i - 1; };
  const int r = Byte(dest, 2), g = Byte(dest, 1), b = Byte(dest, 0);
  int v = std::max({r, g, b});
  const int delta = v - std::min({r, g, b});
  int base, diff;
  // Hue runs over 384 steps in six 64-step sectors. Ties such as r == g > b go to the red branch;
  // a grey goes to the last branch with diff 0 and sat 0.
  if (g > r && g > b)
    base = 128, diff = b - r;
  else if (r >= g && r > b)
    base = g < b ? 383 : 0, diff = g - b;
  else
    base = 256, diff = r - g;
  // At v = 255, k is 256, so sat equals delta.
  int sat = Div(k(v) * delta, 256);
  int hue = base + Div((k(delta) + 1) * diff, 1024);
  const int sr = Byte(src, 2), sg = Byte(src, 1), sb = Byte(src, 0);
  // Red 128 is neutral (128 + 64 - 192 = 0); red 0 gives -192, half of 384 at w 256, which is the
  // red-to-cyan known case.
  hue += Div(w * (sr + sr / 2 - 192), 256);
  // For the weights tested (at most 256) the shift lies within -192..190, so one wrap returns hue
  // to 0..383.
  if (hue < 0)
    hue += 384;
  else if (hue >= 384)
    hue -= 384;
  // Green drives saturation and blue drives value, each neutral at 128 and scaled by w / 128.
  sat = Clamp(sat + Div(w * (sg - 128), 128));
  v = Clamp(v + Div(w * (sb - 128), 128));
  // p is the lowest channel: v reduced by sat / 256.
  const int p = Div((256 - sat) * v, 256);
  // Within a sector, 16384 = 64 * 256: rise(64) at hue 0 with sat 256 gives (-16384 + 16384) * v =
  // 0, and it nears v as hue nears 64.
  auto rise = [&](int e) { return Div(((hue - e) * sat + 16384) * v, 16384); };
  auto fall = [&](int e) { return Div(((e - hue) * sat + 16384) * v, 16384); };
  int R, G, B;
  switch (hue / 64)
  {
  case 0: R = v, G = rise(64), B = p; break;
  case 1: R = fall(64), G = v, B = p; break;
  case 2: R = p, G = v, B = rise(192); break;
  case 3: R = p, G = fall(192), B = v; break;
  case 4: R = rise(320), G = p, B = v; break;
  default: R = v, G = p, B = fall(320); break;
  }
  // The output alpha is sa capped at 255, so a fill's sa of 256 still fits in a byte.
  return Pix(std::min(sa, 255), R, G, B);
}
} // namespace

TEST(PixCombine, HsvAdjustMatchesItsDescription)
{
  // Each destination channel against the matching source channel over all byte values,
  // then random whole pixels.
  for (int w : {37, 128, 256})
    for (int c = 0; c < 3; ++c)
      for (int d = 0; d < 256; ++d)
        for (int s = 0; s < 256; ++s)
        {
          const int shift = 8 * c;
          // One channel of a fixed pixel is replaced by the swept byte while the other bytes stay
          // fixed.
          const PIX_Pixel dest = (0xFF5A3C96u & ~(0xFFu << shift)) | PIX_Pixel(d) << shift;
          const PIX_Pixel src = (0x00807F81u & ~(0xFFu << shift)) | PIX_Pixel(s) << shift;
          PIX_Pixel out = dest;
          PIX_CombineHsvAdjust(&out, src, 0xC0, w);
          ASSERT_EQ(out, RefHsv(dest, src, 0xC0, w)) << "channel " << c << " d=" << d << " s=" << s << " w=" << w;
        }
  std::mt19937 gen(1234);
  // Random whole pixels with w in 0..256 and sa taken from the source's top byte.
  for (int i = 0; i < 200000; ++i)
  {
    const PIX_Pixel dest = gen(), src = gen();
    const int w = int(gen() % 257);
    PIX_Pixel out = dest;
    PIX_CombineHsvAdjust(&out, src, int(src >> 24), w);
    ASSERT_EQ(out, RefHsv(dest, src, int(src >> 24), w)) << std::hex << dest << " " << src << std::dec << " w=" << w;
  }
}

TEST(PixCombine, ModeDispatchDrawsNothingForUnknownModes)
{
  // These mode values must leave the destination byte-for-byte unchanged.
  for (int op : {6, 0x20, 0xEF})
  {
    PIX_Pixel d = 0x12345678;
    PIX_CombineByMode(op, &d, 0xFFFFFFFF, 255, 256);
    EXPECT_EQ(d, 0x12345678u) << op;
  }
  PIX_Pixel d = 0x12345678;
  PIX_CombineByMode(PIX_BLEND_COPY, &d, 0xFFFFFFFF, 255, -40); // copy below weight 1 draws nothing
  EXPECT_EQ(d, 0x12345678u);
}
