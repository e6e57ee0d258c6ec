#include "graphics/pix/PIX_Combine.h"

#include <array>
#include <cmath>
#include <limits>

int PIX_AlphaWeight(float alpha)
{
  const double v = double(alpha) * 256.0;
  if (std::isnan(v))
    return 0;
  return int(std::trunc(std::clamp(v, -256.0, 256.0)));
}

int32_t PIX_TruncToInt(double v)
{
  if (std::isnan(v))
    return 0;
  constexpr double lo = double(std::numeric_limits<int32_t>::min());
  constexpr double hi = double(std::numeric_limits<int32_t>::max());
  return int32_t(std::trunc(std::clamp(v, lo, hi)));
}

namespace
{
// K[i] = 65536 / i - 1 turns the divisions of the hue and saturation into multiplications.
constexpr std::array<uint16_t, 256> MakeReciprocals()
{
  std::array<uint16_t, 256> k{};
  for (int i = 1; i < 256; ++i)
    k[size_t(i)] = uint16_t(65536 / i - 1);
  return k;
}
constexpr std::array<uint16_t, 256> kReciprocal = MakeReciprocals();

// A rising edge of the colour wheel that reaches v at hue e, or a falling one that leaves
// v at hue e.
int Rising(int h, int e, int s, int v) { return ((h - e) * s + 16384) * v / 16384; }
int Falling(int h, int e, int s, int v) { return ((e - h) * s + 16384) * v / 16384; }
} // namespace

void PIX_CombineHsvAdjust(PIX_Pixel* d, PIX_Pixel s, int sa, int w)
{
  const int r = PIX_Channel(*d, 2);
  const int g = PIX_Channel(*d, 1);
  const int b = PIX_Channel(*d, 0);

  // Hue in 384 steps, 64 per sixth of the wheel; saturation and value in 0..255.
  int v = std::max(r, std::max(g, b));
  const int delta = v - std::min(r, std::min(g, b));
  int base;
  int diff;
  if (g > r && g > b)
  {
    base = 128;
    diff = b - r;
  }
  else if (r >= g && r > b)
  {
    base = g < b ? 383 : 0;
    diff = g - b;
  }
  else
  {
    base = 256;
    diff = r - g;
  }
  int sat = kReciprocal[size_t(v)] * delta / 256;
  int hue = base + (kReciprocal[size_t(delta)] + 1) * diff / 1024;

  const int sr = PIX_Channel(s, 2);
  const int sg = PIX_Channel(s, 1);
  const int sb = PIX_Channel(s, 0);
  hue += w * (sr + sr / 2 - 192) / 256;
  if (hue < 0)
    hue += 384;
  else if (hue >= 384)
    hue -= 384;
  sat = PIX_Clamp255(sat + w * (sg - 128) / 128);
  v = PIX_Clamp255(v + w * (sb - 128) / 128);

  // Per sixth of the wheel: which channel holds the value, which the minimum p, and the
  // third one's edge (rising towards e, or falling from e). Channels: 0 blue, 1 green, 2 red.
  struct Sixth
  {
    int valueChannel, minimumChannel, edgeChannel;
    bool rising;
    int e;
  };
  static constexpr Sixth kSixths[6] = {
      {2, 0, 1, true, 64},  {1, 0, 2, false, 64}, {1, 2, 0, true, 192},
      {0, 2, 1, false, 192}, {0, 1, 2, true, 320}, {2, 1, 0, false, 320},
  };
  const Sixth& sixth = kSixths[hue / 64];
  int out[3];
  out[sixth.valueChannel] = v;
  out[sixth.minimumChannel] = (256 - sat) * v / 256;
  out[sixth.edgeChannel] = sixth.rising ? Rising(hue, sixth.e, sat, v) : Falling(hue, sixth.e, sat, v);
  // A fill passes its weight (up to 256) as the source alpha; a byte saturates at 255.
  *d = PIX_MakePixel(PIX_Clamp255(sa), out[2], out[1], out[0]);
}
