#include "dsp/Transforms.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
namespace
{
// Band edges in radians per sample, cut instead of folding: below at just above 0 Hz,
// above at 0.49 of the sample rate. An edge closer to half the sample rate puts a pole
// right next to z = -1, where a direct form I cascade's gain for anything at half the
// sample rate, its own rounding errors included, grows to about 1e8.
struct BandEdges
{
  static constexpr double kLowest = 1e-8;
  static constexpr double kHighest = 2 * kPi * 0.49;

  double lower;
  double upper;

  BandEdges(double fc, double fw)
  {
    const double ww = 2 * kPi * fw;
    lower = 2 * kPi * fc - ww / 2;
    upper = lower + ww;
    if (lower < kLowest)
      lower = kLowest;
    if (upper > kHighest)
      upper = kHighest;
  }

  // Constantinides' a: cos of the centre over cos of half the width.
  double centreRatio() const { return std::cos((upper + lower) / 2) / std::cos((upper - lower) / 2); }
  double halfWidth() const { return (upper - lower) / 2; }
};

// Each band transform's trigonometry: the inputs are its frequencies, the outputs what its
// map takes.
// a, b and the reference point, from the band and the prototype's reference point.
void bandPassTrig(const double (&in)[3], double* out)
{
  const BandEdges edges(in[0], in[1]);
  const double wn = in[2];
  out[0] = edges.centreRatio();
  out[1] = 1 / std::tan(edges.halfWidth());
  out[2] = 2 * std::atan(std::sqrt(std::tan((wn + edges.lower) / 2) * std::tan((wn + edges.upper) / 2)));
}

void bandStopTrig(const double (&in)[2], double* out)
{
  const BandEdges edges(in[0], in[1]);
  out[0] = edges.centreRatio();
  out[1] = std::tan(edges.halfWidth());
}

struct PointPair
{
  Complex first;
  Complex second;
};

// Maps every prototype pair to two digital pairs (a second-order pair gives two stages,
// a single pair one stage holding both mapped points).
template <class Map, class FixZeros>
void mapBandPairs(PoleZeroLayout& digital, const PoleZeroLayout& analog, Map map, FixZeros fixZeros)
{
  digital.reset();
  for (int i = 0; i < analog.numPoles / 2; ++i)
  {
    const PoleZeroPair& pair = analog.pairs[i];
    const PointPair p = map(pair.pole1);
    PointPair z = map(pair.zero1);
    fixZeros(z);
    digital.addConjugatePair(p.first, z.first);
    digital.addConjugatePair(p.second, z.second);
  }
  if (analog.numPoles & 1)
  {
    const PoleZeroPair& pair = analog.pairs[analog.numPoles / 2];
    const PointPair p = map(pair.pole1);
    const PointPair z = map(pair.zero1);
    digital.addPairs({p.first, p.second}, {z.first, z.second});
  }
}
} // namespace

// Bilinear to a quarter of the sample rate, then Constantinides' low-pass to band-pass transform (Proc. IEE, 1970).
void bilinearBandPass(double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog,
                      TransformTrig* trig)
{
  double t[3];
  detail::Trigonometry(trig, {fc, fw, analog.normalW}, t, 3, bandPassTrig);
  const double a = t[0];
  const double b = t[1];
  const double a2 = a * a;
  const double b2 = b * b;
  const double ab2 = 2 * a * b;
  auto map = [=](Complex c) -> PointPair {
    if (c == infinity())
      return {-1.0, 1.0};
    c = (1.0 + c) / (1.0 - c);
    const double k = b2 * (a2 - 1);
    Complex v = std::sqrt((4 * (k + 1) * c + 8 * (k - 1)) * c + 4 * (k + 1));
    const Complex u = -v + ab2 * c + ab2;
    v = v + ab2 * c + ab2;
    const Complex d = 2 * (b - 1) * c + 2 * (b + 1);
    return {u / d, v / d};
  };
  mapBandPairs(digital, analog, map, [](PointPair&) {});
  digital.setNormal(t[2], analog.normalGain);
}

// As the band-pass, with Constantinides' low-pass to band-stop transform.
void bilinearBandStop(double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog,
                      TransformTrig* trig)
{
  // Always written before it is read; zeroed only because g++ 12 under ThreadSanitizer cannot
  // see that through the cache's copy and warns that it may be used uninitialised.
  double t[2] = {};
  detail::Trigonometry(trig, {fc, fw}, t, 2, bandStopTrig);
  const double a = t[0];
  const double b = t[1];
  const double a2 = a * a;
  const double b2 = b * b;
  auto map = [=](Complex c) -> PointPair {
    if (c == infinity())
      c = -1.0;
    else
      c = (1.0 + c) / (1.0 - c);
    Complex u = std::sqrt((4 * (b2 + a2 - 1) * c + 8 * (b2 - a2 + 1)) * c + 4 * (a2 + b2 - 1));
    const Complex v = -u / 2.0 + a - a * c;
    u = u / 2.0 + a - a * c;
    const Complex d = (b + 1) + (b - 1) * c;
    return {u / d, v / d};
  };
  // Equal mapped zeros are stored as the point and its conjugate, like every other pair.
  mapBandPairs(digital, analog, map, [](PointPair& z) {
    if (z.second == z.first)
      z.second = std::conj(z.first);
  });
  digital.setNormal(fc < 0.25 ? kPi : 0, analog.normalGain);
}

} // namespace Dsp
