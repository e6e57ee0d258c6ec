// Per-pixel combine operations in exact integer arithmetic per byte.
//
// Every operation takes the destination pixel (changed in place), a source colour s whose
// red, green and blue are used (its alpha byte is ignored), the source alpha sa that stands
// for the alpha channel's source value, and where it applies a weight w (256 = full).
// Divisions truncate towards zero, also for negative numerators.
#pragma once

#include "graphics/pix/PIX_Bitmap.h"

#include <algorithm>

// trunc(alpha x 256) evaluated in double. Limited to [-256, 256] (a weight beyond full
// would push bytes out of range) and 0 for NaN.
int PIX_AlphaWeight(float alpha);

// trunc(v) clamped to the int32 range; NaN gives 0. For coordinates that callers may
// pass far outside any bitmap.
int32_t PIX_TruncToInt(double v);

inline int PIX_Channel(PIX_Pixel p, int channel) { return int((p >> (8 * channel)) & 0xFF); }

inline PIX_Pixel PIX_MakePixel(int a, int r, int g, int b)
{
  return (uint32_t(a) & 0xFF) << 24 | (uint32_t(r) & 0xFF) << 16 | (uint32_t(g) & 0xFF) << 8 | (uint32_t(b) & 0xFF);
}

inline int PIX_Clamp255(int v) { return std::min(255, std::max(0, v)); }

// The weight of a source-alpha operation: w scaled by (sa + 1) / 256.
inline int PIX_SourceAlphaWeight(int w, int sa) { return w * (sa + 1) / 256; }

// Applies f(destination byte, source byte) to blue, green and red with the bytes of s and
// to alpha with sa; results are stored modulo 256.
template <class F>
inline PIX_Pixel PIX_MapChannels(PIX_Pixel d, PIX_Pixel s, int sa, F f)
{
  const int b = f(PIX_Channel(d, 0), PIX_Channel(s, 0));
  const int g = f(PIX_Channel(d, 1), PIX_Channel(s, 1));
  const int r = f(PIX_Channel(d, 2), PIX_Channel(s, 2));
  const int a = f(PIX_Channel(d, 3), sa);
  return PIX_MakePixel(a, r, g, b);
}

// Copy: each byte moves from D towards S by w/256.
inline void PIX_CombineCopy(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  *d = PIX_MapChannels(*d, s, sa, [w](int dc, int sc) { return sc + (dc - sc) * (256 - w) / 256; });
}

// Copy weighted by the source alpha at full weight.
inline void PIX_CombineCopySourceAlpha(PIX_Pixel* d, PIX_Pixel s, int sa)
{
  if (sa == 0)
    return;
  if (sa == 255)
  {
    *d = (s & 0x00FFFFFF) | 0xFF000000u;
    return;
  }
  const int da = std::min(255, PIX_Channel(*d, 3) + sa);
  const PIX_Pixel mixed = PIX_MapChannels(*d, s, 0, [sa](int dc, int sc) { return sc + (dc - sc) * (255 - sa) / 256; });
  *d = (mixed & 0x00FFFFFF) | PIX_Pixel(da) << 24;
}

// Copy weighted by the source alpha at a weight below full; the alpha byte grows by the
// effective weight.
inline void PIX_CombineCopySourceAlphaWeighted(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  if (sa == 0)
    return;
  const int ws = PIX_SourceAlphaWeight(w, sa);
  const int da = std::min(255, PIX_Channel(*d, 3) + ws);
  const PIX_Pixel mixed = PIX_MapChannels(*d, s, 0, [ws](int dc, int sc) { return sc + (dc - sc) * (256 - ws) / 256; });
  *d = (mixed & 0x00FFFFFF) | (PIX_Pixel(da) & 0xFF) << 24;
}

inline void PIX_CombineAdd(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  *d = PIX_MapChannels(*d, s, sa, [w](int dc, int sc) { return PIX_Clamp255(dc + sc * w / 256); });
}

inline void PIX_CombineAddSourceAlpha(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  if (sa == 0)
    return;
  PIX_CombineAdd(d, s, sa, PIX_SourceAlphaWeight(w, sa));
}

// Colour dodge; a weighted source byte of 255 or more saturates instead of dividing.
inline void PIX_CombineDodge(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  *d = PIX_MapChannels(*d, s, sa, [w](int dc, int sc) {
    const int t = sc * w / 256;
    return t < 255 ? std::min(255, dc * 256 / (256 - t)) : std::min(255, dc * 256);
  });
}

// Unlike the other source-alpha forms, a source alpha of 0 still dodges (at weight w/256).
inline void PIX_CombineDodgeSourceAlpha(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  PIX_CombineDodge(d, s, sa, PIX_SourceAlphaWeight(w, sa));
}

// Multiply: at w = 256 each byte becomes D x S / 256.
inline void PIX_CombineMultiply(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  *d = PIX_MapChannels(*d, s, sa, [w](int dc, int sc) { return ((w * (sc - 256) + 65536) * dc) >> 16; });
}

inline void PIX_CombineMultiplySourceAlpha(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  if (sa == 0)
    return;
  // S x w' + (256 - w') x 256 is the plain multiply's w'(S - 256) + 65536.
  PIX_CombineMultiply(d, s, sa, PIX_SourceAlphaWeight(w, sa));
}

// Overlay around the mid value 128: a source byte of 128 at full weight changes nothing.
inline void PIX_CombineOverlay(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  *d = PIX_MapChannels(*d, s, sa, [w](int dc, int sc) {
    const int y = sc * w + (256 - w) * 128;
    return PIX_Clamp255((((32768 - y) * dc) / 256 + y) * dc >> 15);
  });
}

// The source's red, green and blue shift the destination's hue, saturation and value;
// the pixel is rewritten whole with alpha sa.
void PIX_CombineHsvAdjust(PIX_Pixel* d, PIX_Pixel s, int sa, int w);

// Calls body(combine) with the operation of a mode's low byte (0 to 5) as a callable
// combine(d, s, sa, w); copy draws nothing below weight 1. Other low bytes call nothing.
// Loops placed inside body are compiled once per operation, without a switch per pixel.
template <class Body>
inline void PIX_DispatchMode(int op, Body body)
{
  switch (op)
  {
  case PIX_BLEND_COPY:
    body([](PIX_Pixel* d, PIX_Pixel s, int sa, int w) {
      if (w >= 1)
        PIX_CombineCopy(d, s, sa, w);
    });
    break;
  case PIX_BLEND_ADD:
    body(PIX_CombineAdd);
    break;
  case PIX_BLEND_DODGE:
    body(PIX_CombineDodge);
    break;
  case PIX_BLEND_MULTIPLY:
    body(PIX_CombineMultiply);
    break;
  case PIX_BLEND_OVERLAY:
    body(PIX_CombineOverlay);
    break;
  case PIX_BLEND_HSVADJUST:
    body(PIX_CombineHsvAdjust);
    break;
  default:
    break;
  }
}

// The operation of a mode's low byte on one pixel.
inline void PIX_CombineByMode(int op, PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  PIX_DispatchMode(op, [&](auto combine) { combine(d, s, sa, w); });
}

// Whole-pixel mixes that treat all four bytes alike, each byte shifted down before adding.
constexpr PIX_Pixel PIX_MASK_HALF = 0x7F7F7F7F;
constexpr PIX_Pixel PIX_MASK_QUARTER = 0x3F3F3F3F;
constexpr PIX_Pixel PIX_MASK_EIGHTH = 0x1F1F1F1F;

inline PIX_Pixel PIX_Half(PIX_Pixel p) { return (p >> 1) & PIX_MASK_HALF; }
inline PIX_Pixel PIX_Quarter(PIX_Pixel p) { return (p >> 2) & PIX_MASK_QUARTER; }
inline PIX_Pixel PIX_Eighth(PIX_Pixel p) { return (p >> 3) & PIX_MASK_EIGHTH; }

// Half of c and half of d (255 and 255 give 254).
inline PIX_Pixel PIX_MixHalf(PIX_Pixel c, PIX_Pixel d) { return PIX_Half(c) + PIX_Half(d); }
// A quarter of c, three quarters of d.
inline PIX_Pixel PIX_MixQuarter(PIX_Pixel c, PIX_Pixel d) { return PIX_Half(d) + PIX_Quarter(d) + PIX_Quarter(c); }
// Three quarters of c, a quarter of d.
inline PIX_Pixel PIX_MixThreeQuarters(PIX_Pixel c, PIX_Pixel d) { return PIX_MixQuarter(d, c); }
