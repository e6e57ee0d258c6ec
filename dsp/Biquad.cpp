#include "dsp/Biquad.h"

#include <bit>
#include <cmath>

namespace Dsp
{
std::vector<PoleZeroPair> PoleZeroLayout::pairList() const
{
  return std::vector<PoleZeroPair>(pairs, pairs + pairCount());
}

namespace
{
// The stage of a pair, inline where a cascade is built: a glide builds one on every sample.
[[gnu::always_inline]] inline void buildStage(BiquadStage& s, const PoleZeroPair& pair)
{
  s.a0 = 1;
  s.b0 = 1;
  if (pair.isSingle())
  {
    s.a1 = -pair.pole1.real();
    s.a2 = 0;
    s.b1 = -pair.zero1.real();
    s.b2 = 0;
    return;
  }
  if (pair.pole1.imag() != 0)
  {
    s.a1 = -2 * pair.pole1.real();
    s.a2 = std::norm(pair.pole1);
  }
  else
  {
    s.a1 = -(pair.pole1.real() + pair.pole2.real());
    s.a2 = pair.pole1.real() * pair.pole2.real();
  }
  if (pair.zero1.imag() != 0)
  {
    s.b1 = -2 * pair.zero1.real();
    s.b2 = std::norm(pair.zero1);
  }
  else
  {
    s.b1 = -(pair.zero1.real() + pair.zero2.real());
    s.b2 = pair.zero1.real() * pair.zero2.real();
  }
}
} // namespace

void BiquadStage::setPoleZeroPair(const PoleZeroPair& pair)
{
  buildStage(*this, pair);
}

namespace
{
struct Fraction
{
  Complex num{1.0};
  Complex den{1.0};
};

// Multiplies one stage's numerator and denominator into a running product, with
// coefficients multiplied back by a0 (which changes nothing for a0 = 1 but rounding).
void accumulate(Fraction& acc, const BiquadStage& s, Complex czn1, Complex czn2)
{
  acc.num *= s.a0 * s.b0 + s.a0 * s.b1 * czn1 + s.a0 * s.b2 * czn2;
  acc.den *= s.a0 + s.a0 * s.a1 * czn1 + s.a0 * s.a2 * czn2;
}

void unitDelays(double normalizedFrequency, Complex& czn1, Complex& czn2)
{
  const double w = 2 * kPi * normalizedFrequency;
  czn1 = std::polar(1.0, -w);
  czn2 = std::polar(1.0, -2 * w);
}

bool finiteStage(const BiquadStage& s)
{
  return std::isfinite(s.a1) && std::isfinite(s.a2) && std::isfinite(s.b0) && std::isfinite(s.b1) &&
         std::isfinite(s.b2);
}
} // namespace

Complex BiquadStage::response(double normalizedFrequency) const
{
  Complex czn1, czn2;
  unitDelays(normalizedFrequency, czn1, czn2);
  Fraction f;
  accumulate(f, *this, czn1, czn2);
  return f.num / f.den;
}

PoleZeroPair BiquadStage::poleZeroPair() const
{
  const double A1 = a0 * a1, A2 = a0 * a2;
  const double B0 = a0 * b0, B1 = a0 * b1, B2 = a0 * b2;
  PoleZeroPair pair{};
  if (A2 == 0 && B2 == 0)
  {
    pair.pole1 = -A1;
    pair.zero1 = -B0 / B1;
    return pair;
  }
  Complex c = std::sqrt(Complex(A1 * A1 - 4 * a0 * A2, 0));
  pair.pole1 = -(A1 + c) / (2 * a0);
  pair.pole2 = (c - A1) / (2 * a0);
  c = std::sqrt(Complex(B1 * B1 - 4 * B0 * B2, 0));
  pair.zero1 = -(B1 + c) / (2 * B0);
  pair.zero2 = (c - B1) / (2 * B0);
  return pair;
}

void BiquadCascade::referenceDelays(double w, Complex& czn1, Complex& czn2)
{
  const uint64_t point = std::bit_cast<uint64_t>(w);
  if (!m_delaysKept || point != m_delaysPoint)
  {
    unitDelays(w / (2 * kPi), m_delay1, m_delay2);
    m_delaysPoint = point;
    m_delaysKept = true;
  }
  czn1 = m_delay1;
  czn2 = m_delay2;
}

inline bool BiquadCascade::applyLayout(const PoleZeroLayout& layout)
{
  const int count = layout.pairCount();
  // First the response at the reference point from scratch stages, so that a refused
  // layout leaves the running coefficients untouched.
  Complex czn1, czn2;
  referenceDelays(layout.normalW, czn1, czn2);
  Fraction f;
  BiquadStage stage;
  for (int i = 0; i < count; ++i)
  {
    buildStage(stage, layout.pairs[i]);
    if (!finiteStage(stage))
      return false;
    // accumulate's factors for a stage built from a pair, whose a0 of 1 changes no product.
    const Complex num = stage.b0 + stage.b1 * czn1 + stage.b2 * czn2;
    const Complex den = 1.0 + stage.a1 * czn1 + stage.a2 * czn2;
    // The first stage's finite factors are the products themselves: (1, 0) times a finite
    // z is z but for the signs of zero parts, which the magnitude below does not see.
    if (i == 0 && std::isfinite(num.real()) && std::isfinite(num.imag()) && std::isfinite(den.real()) &&
        std::isfinite(den.imag()))
    {
      f.num = num;
      f.den = den;
      continue;
    }
    f.num *= num;
    f.den *= den;
  }
  const double magnitude = std::abs(divide(f.num, f.den));
  const double scale = layout.normalGain / magnitude;
  if (!std::isfinite(scale) || !(scale > 0) || !std::isfinite(magnitude))
    return false;

  numStages = count;
  for (int i = 0; i < count; ++i)
    buildStage(stages[i], layout.pairs[i]);
  if (count > 0)
  {
    stages[0].b0 *= scale;
    stages[0].b1 *= scale;
    stages[0].b2 *= scale;
  }
  return true;
}

bool BiquadCascade::setLayout(const PoleZeroLayout& layout)
{
  // A glide sets a layout on every sample: compiled with the AVX encoding where the
  // processor has it (the same operations, fewer register copies).
  bool set = false;
  Halvaren::WithWideEncoding([&] { set = applyLayout(layout); });
  return set;
}

Complex BiquadCascade::response(double normalizedFrequency) const
{
  Complex czn1, czn2;
  unitDelays(normalizedFrequency, czn1, czn2);
  Fraction f;
  for (int i = 0; i < numStages; ++i)
    accumulate(f, stages[i], czn1, czn2);
  return f.num / f.den;
}
} // namespace Dsp
