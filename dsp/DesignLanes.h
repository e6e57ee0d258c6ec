// The parts of a design that a glide repeats on every sample, computed for four samples at
// once, one sample in each AVX2 lane: for a low- or high-pass cascade the bilinear map of
// the prototype's points, the response at the reference point and the stages; for an RBJ
// section its coefficients. Every lane computes the operations the scalar parts compute,
// in the same order, so each sample's coefficients are the ones its own design would set.
// A quotient outside Smith's common case is divided lane by lane as the scalar parts
// divide it; a sample that would take any other path (a value that is not finite, a
// refused layout) makes the four fall back on the scalar parts.
//
// Only in the x86-64 build: its scalar complex division is the inline one these lanes
// repeat, where the 32-bit build's runs in the x87 unit's wider precision.
#pragma once

#include "core/Lanes.h"
#include "dsp/Biquad.h"

#include <cstddef>
#include <limits>

#if defined(__x86_64__) && !defined(__clang__)
#define QX_DESIGN_LANES 1
#else
#define QX_DESIGN_LANES 0
#endif

#if QX_DESIGN_LANES
namespace Dsp::DesignLanes
{
using Halvaren::Quad;

// Four complex numbers, one in each lane.
struct Points
{
  Quad re;
  Quad im;
};

QX_AVX2_INLINE Quad Splat4(double x) { return Halvaren::Constant(Quad{}, x); }

QX_AVX2_INLINE bool Every(Quad mask) { return Halvaren::LaneBits(mask) == Halvaren::AllLanes(mask); }

// Where every lane's x is finite.
QX_AVX2_INLINE bool AllFinite(Quad x)
{
  using namespace Halvaren;
  return Every(LessOrEqual(Magnitude(x), Splat4(std::numeric_limits<double>::max())));
}

using Halvaren::NoNaN;

// divide(num, den) lane by lane. Out of line: the lanes' own quotient is the common one.
[[gnu::noinline, gnu::target("avx2")]] inline Points DivideEach(const Points& num, const Points& den)
{
  alignas(32) double a[4], b[4], c[4], d[4];
  _mm256_store_pd(a, num.re);
  _mm256_store_pd(b, num.im);
  _mm256_store_pd(c, den.re);
  _mm256_store_pd(d, den.im);
  for (int j = 0; j < 4; ++j)
  {
    const Complex q = divide(Complex(a[j], b[j]), Complex(c[j], d[j]));
    a[j] = q.real();
    b[j] = q.imag();
  }
  return {_mm256_load_pd(a), _mm256_load_pd(b)};
}

// divide(num, den) in each lane: Smith's quotient in the lanes where every lane takes the
// branch-free part of divide, else divide itself lane by lane.
QX_AVX2_INLINE Points Divide(const Points& num, const Points& den)
{
  using namespace Halvaren;
  const Quad smallest = Splat4(DivideBounds::kSmallest);
  const Quad largest = Splat4(DivideBounds::kLargest);
  const Quad smallestDivisor = Splat4(DivideBounds::kSmallestDivisor);
  const Quad ma = Magnitude(num.re), mb = Magnitude(num.im);
  const Quad mc = Magnitude(den.re), md = Magnitude(den.im);
  Quad ok = And(And(GreaterOrEqual(ma, smallest), LessOrEqual(ma, largest)),
                And(GreaterOrEqual(mb, smallest), LessOrEqual(mb, largest)));
  // The branch of the larger part of the divisor: its imaginary part where md > mc.
  const Quad imaginaryLarger = Greater(md, mc);
  const Quad large = Select(imaginaryLarger, den.im, den.re);
  const Quad small = Select(imaginaryLarger, den.re, den.im);
  const Quad magnitude = Magnitude(large);
  ok = And(ok, And(GreaterOrEqual(magnitude, smallestDivisor), LessOrEqual(magnitude, largest)));
  const Quad ratio = small / large;
  ok = And(ok, Greater(Magnitude(ratio), smallest));
  if (!Every(ok)) [[unlikely]]
    return DivideEach(num, den);
  const Quad denom = small * ratio + large;
  // The parts of the dividend in the order the branch takes them.
  const Quad x = Select(imaginaryLarger, num.re, num.im);
  const Quad y = Select(imaginaryLarger, num.im, num.re);
  const Quad t = y * ratio;
  return {(x * ratio + y) / denom, Select(imaginaryLarger, t - x, x - t) / denom};
}

// One stage's coefficients in the lanes (a0 and b0 are 1 before the scale).
struct Stage
{
  Quad a1, a2, b1, b2;
};

// The stage buildStage makes of a conjugate pair: -2 re and the norm; for a point on the
// real axis it computes -(re + re) and re * re, which are the same numbers.
QX_AVX2_INLINE void ConjugateCoefficients(const Points& p, Quad& c1, Quad& c2)
{
  c1 = Splat4(-2) * p.re;
  c2 = p.re * p.re + p.im * p.im;
}

// The bilinear map of prototype point c at the warped cutoffs f: -(1 + fc) / (1 - fc) for
// the high-pass, (1 + fc) / (1 - fc) for the low-pass; the point at infinity goes to 1 or
// -1.
template <bool HighPass>
QX_AVX2_INLINE Points MapPoint(Complex c, Quad f)
{
  if (c == infinity())
    return {Splat4(HighPass ? 1.0 : -1.0), Splat4(0.0)};
  const Quad re = Splat4(c.real()) * f;
  const Quad im = Splat4(c.imag()) * f;
  Points num{re + Splat4(1.0), im};
  if constexpr (HighPass)
    num = {-num.re, -num.im};
  const Points den{-re + Splat4(1.0), -im};
  return Divide(num, den);
}

// Whether the four prototypes hold the same points, gain and reference point, bit for bit.
inline bool SamePrototypes(const PoleZeroLayout* const (&layouts)[4])
{
  const PoleZeroLayout& first = *layouts[0];
  auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
  auto samePoint = [&](Complex a, Complex b) { return same(a.real(), b.real()) && same(a.imag(), b.imag()); };
  for (int j = 1; j < 4; ++j)
  {
    const PoleZeroLayout& other = *layouts[j];
    if (other.numPoles != first.numPoles || !same(other.normalW, first.normalW) ||
        !same(other.normalGain, first.normalGain))
      return false;
    for (int i = 0; i < first.pairCount(); ++i)
      if (!samePoint(other.pairs[i].pole1, first.pairs[i].pole1) ||
          !samePoint(other.pairs[i].zero1, first.pairs[i].zero1))
        return false;
  }
  return true;
}

// The map, the response at the reference point and the stages of four low- or high-pass
// designs gliding in their cutoff. Nothing is written unless all four succeed.
//   prototype: the four designs' common prototype;
//   f: each design's warped cutoff (the transform's trigonometry);
//   cascades: each design's cascade, set here. The mapped points stay in the lanes: a
//   glide's designs read their layouts only between their own map and finish.
template <bool HighPass, int MaxStages>
QX_AVX2 bool MapAndSet(const PoleZeroLayout& prototype, const double (&f)[4], BiquadCascade* const (&cascades)[4])
{
  using namespace Halvaren;
  const int count = prototype.pairCount();
  if (count < 1 || count > MaxStages)
    return false;
  const bool single = (prototype.numPoles & 1) != 0;
  const Quad warped = _mm256_loadu_pd(f);
  Points poles[MaxStages];
  Points zeros[MaxStages];
  for (int i = 0; i < count; ++i)
  {
    poles[i] = MapPoint<HighPass>(prototype.pairs[i].pole1, warped);
    zeros[i] = MapPoint<HighPass>(prototype.pairs[i].zero1, warped);
  }

  // The stages and their response at the reference point, as measured from scratch
  // stages.
  const double normalW = HighPass ? kPi - prototype.normalW : prototype.normalW;
  Complex czn1, czn2;
  cascades[0]->referenceDelays(normalW, czn1, czn2);
  Stage stages[MaxStages];
  Points num{}, den{};
  for (int i = 0; i < count; ++i)
  {
    Stage& s = stages[i];
    if (single && i == count - 1)
    {
      s = {-poles[i].re, Splat4(0.0), -zeros[i].re, Splat4(0.0)};
    }
    else
    {
      ConjugateCoefficients(poles[i], s.a1, s.a2);
      ConjugateCoefficients(zeros[i], s.b1, s.b2);
    }
    if (!AllFinite(s.a1) || !AllFinite(s.a2) || !AllFinite(s.b1) || !AllFinite(s.b2))
      return false;
    const Points n{(Splat4(czn1.real()) * s.b1 + Splat4(1.0)) + Splat4(czn2.real()) * s.b2,
                   Splat4(czn1.imag()) * s.b1 + Splat4(czn2.imag()) * s.b2};
    const Points d{(Splat4(czn1.real()) * s.a1 + Splat4(1.0)) + Splat4(czn2.real()) * s.a2,
                   Splat4(czn1.imag()) * s.a1 + Splat4(czn2.imag()) * s.a2};
    if (i == 0)
    {
      // The first stage's factors are the products when they are finite.
      if (!AllFinite(n.re) || !AllFinite(n.im) || !AllFinite(d.re) || !AllFinite(d.im))
        return false;
      num = n;
      den = d;
      continue;
    }
    // The complex products, where neither part is a NaN.
    const Points productNum{num.re * n.re - num.im * n.im, num.re * n.im + num.im * n.re};
    const Points productDen{den.re * d.re - den.im * d.im, den.re * d.im + den.im * d.re};
    if (!NoNaN(productNum.re) || !NoNaN(productNum.im) || !NoNaN(productDen.re) || !NoNaN(productDen.im))
      return false;
    num = productNum;
    den = productDen;
  }
  const Points quotient = Divide(num, den);
  alignas(32) double re[4], im[4], magnitude[4];
  _mm256_store_pd(re, quotient.re);
  _mm256_store_pd(im, quotient.im);
  for (int j = 0; j < 4; ++j)
    magnitude[j] = std::abs(Complex(re[j], im[j]));
  const Quad m = _mm256_load_pd(magnitude);
  const Quad scale = Splat4(prototype.normalGain) / m;
  if (!AllFinite(m) || !AllFinite(scale) || !Every(Greater(scale, Splat4(0.0))))
    return false;

  // Every sample succeeded: the cascades, the first stage's numerator scaled (its b0 is
  // 1 times the scale). A stage's a1, a2, b1 and b2 lie next to one another, so the lanes
  // are turned into one row per design and each stored whole.
  static_assert(offsetof(BiquadStage, a2) == offsetof(BiquadStage, a1) + 8 &&
                offsetof(BiquadStage, b1) == offsetof(BiquadStage, a1) + 16 &&
                offsetof(BiquadStage, b2) == offsetof(BiquadStage, a1) + 24);
  alignas(32) double b0[4];
  for (int i = 0; i < count; ++i)
  {
    const Stage& s = stages[i];
    const Quad b1 = i == 0 ? s.b1 * scale : s.b1;
    const Quad b2 = i == 0 ? s.b2 * scale : s.b2;
    _mm256_store_pd(b0, i == 0 ? scale : Splat4(1.0));
    const Quad low01 = _mm256_unpacklo_pd(s.a1, s.a2);  // a1 a2 of designs 0 and 2
    const Quad high01 = _mm256_unpackhi_pd(s.a1, s.a2); // of designs 1 and 3
    const Quad low23 = _mm256_unpacklo_pd(b1, b2);
    const Quad high23 = _mm256_unpackhi_pd(b1, b2);
    const Quad rows[4] = {_mm256_permute2f128_pd(low01, low23, 0x20), _mm256_permute2f128_pd(high01, high23, 0x20),
                          _mm256_permute2f128_pd(low01, low23, 0x31), _mm256_permute2f128_pd(high01, high23, 0x31)};
    for (int j = 0; j < 4; ++j)
    {
      BiquadStage& stage = cascades[j]->stages[i];
      stage.a0 = 1;
      _mm256_storeu_pd(&stage.a1, rows[j]);
      stage.b0 = b0[j];
    }
  }
  for (int j = 0; j < 4; ++j)
    cascades[j]->numStages = count;
  return true;
}

// finish of four prepared RBJ designs, whose prepare computed cos w and alpha.
template <class Design>
QX_AVX2 bool FinishRbj(Design* designs)
{
  const Quad cs = _mm256_setr_pd(designs[0].cs, designs[1].cs, designs[2].cs, designs[3].cs);
  const Quad alpha = _mm256_setr_pd(designs[0].alpha, designs[1].alpha, designs[2].alpha, designs[3].alpha);
  const Quad q =
    _mm256_setr_pd(designs[0].accepted[2], designs[1].accepted[2], designs[2].accepted[2], designs[3].accepted[2]);
  const auto c = Design::coefficients(cs, alpha, q);
  alignas(32) double rows[6][4];
  _mm256_store_pd(rows[0], c.a0);
  _mm256_store_pd(rows[1], c.a1);
  _mm256_store_pd(rows[2], c.a2);
  _mm256_store_pd(rows[3], c.b0);
  _mm256_store_pd(rows[4], c.b1);
  _mm256_store_pd(rows[5], c.b2);
  for (int j = 0; j < 4; ++j)
  {
    BiquadStage& s = designs[j].stage;
    s.a0 = rows[0][j];
    s.a1 = rows[1][j];
    s.a2 = rows[2][j];
    s.b0 = rows[3][j];
    s.b1 = rows[4][j];
    s.b2 = rows[5][j];
  }
  return true;
}
} // namespace Dsp::DesignLanes
#endif
