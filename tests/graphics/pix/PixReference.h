// Plain per-byte versions of the combine formulas, written from their descriptions with
// floating-point truncation instead of integer division; the tests' reference.
#pragma once

#include "graphics/pix/PIX_Bitmap.h"

#include <algorithm>
#include <cmath>

namespace pixref
{
inline int Div(int a, int b) { return int(std::trunc(double(a) / double(b))); }
inline int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline int Byte(PIX_Pixel p, int c) { return int(p >> (8 * c)) & 255; }
inline PIX_Pixel Pix(int a, int r, int g, int b)
{
  return PIX_Pixel(a & 255) << 24 | PIX_Pixel(r & 255) << 16 | PIX_Pixel(g & 255) << 8 | PIX_Pixel(b & 255);
}

inline int Copy(int d, int s, int w) { return s + Div((d - s) * (256 - w), 256); }
inline int Add(int d, int s, int w) { return Clamp(d + Div(s * w, 256)); }
inline int Dodge(int d, int s, int w)
{
  const int t = Div(s * w, 256);
  return t < 255 ? std::min(255, Div(d * 256, 256 - t)) : std::min(255, d * 256);
}
inline int Multiply(int d, int s, int w) { return int(std::floor(double((w * (s - 256) + 65536) * d) / 65536.0)); }
inline int MultiplyWithSourceAlpha(int d, int s, int wsa)
{
  return int(std::floor(double((s * wsa + (256 - wsa) * 256) * d) / 65536.0));
}
inline int Overlay(int d, int s, int w)
{
  const int y = s * w + (256 - w) * 128;
  return Clamp(int(std::floor(double((Div((32768 - y) * d, 256) + y) * d) / 32768.0)));
}
inline int SourceAlphaWeight(int w, int sa) { return Div(w * (sa + 1), 256); }

// f(destination byte, source byte) on blue, green and red, and on alpha with sa.
template <class F>
PIX_Pixel Each(PIX_Pixel d, PIX_Pixel s, int sa, F f)
{
  return Pix(f(Byte(d, 3), sa), f(Byte(d, 2), Byte(s, 2)), f(Byte(d, 1), Byte(s, 1)), f(Byte(d, 0), Byte(s, 0)));
}

// Whole-pixel shift forms: each byte halved or quartered (rounded down) before adding.
inline PIX_Pixel Shifted(PIX_Pixel c, int cShift1, int cShift2, PIX_Pixel d, int dShift1, int dShift2)
{
  auto part = [](int v, int shift) { return shift ? v >> shift : 0; };
  PIX_Pixel out = 0;
  for (int ch = 0; ch < 4; ++ch)
  {
    const int cv = Byte(c, ch), dv = Byte(d, ch);
    out |= PIX_Pixel(part(cv, cShift1) + part(cv, cShift2) + part(dv, dShift1) + part(dv, dShift2)) << (8 * ch);
  }
  return out;
}
inline PIX_Pixel Half(PIX_Pixel c, PIX_Pixel d) { return Shifted(c, 1, 0, d, 1, 0); }
inline PIX_Pixel QuarterOf(PIX_Pixel c, PIX_Pixel d) { return Shifted(c, 2, 0, d, 1, 2); }
inline PIX_Pixel ThreeQuartersOf(PIX_Pixel c, PIX_Pixel d) { return Shifted(c, 1, 2, d, 2, 0); }
} // namespace pixref
