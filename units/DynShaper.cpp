#include "units/DynShaper.h"

#include "units/DistortionCurve.h"

#include "units/Sine.h"

#include <cmath>

namespace Halvaren
{
void DynShaper::SetAmount(double v)
{
  if (!std::isnan(v))
    amount = v * v;
}

void DynShaper::SetWaveform(double v) { waveform = SteppedIndex(v, 2); }
void DynShaper::SetMode(double v) { mode = SteppedIndex(v, 3); }
void DynShaper::SetPolarity(double v) { polarity = SteppedIndex(v, 2); }

namespace
{
// The shaper's settings as local values, so a block loop holds them in registers.
struct Shape
{
  double width;
  int32_t waveform;
  bool invert;
  int32_t mode;
  int32_t polarity;

  explicit Shape(const DynShaper& s)
    : width(s.width), waveform(s.waveform), invert(s.invert), mode(s.mode), polarity(s.polarity)
  {
  }
  QX_SAMPLE_INLINE double operator()(double x, double a) const;
};

QX_SAMPLE_INLINE double Shape::operator()(double x, double a) const
{
  const double w = width;
  if (w == 0.0 || a == 0.0 || (polarity == 1 && x < 0.0) || (polarity == 2 && x >= 0.0))
    return x;
  const double h = w / 2.0;
  const double m = std::fabs(x);
  const double s = x < 0.0 ? -1.0 : 1.0;
  const double e = h + (1.0 - a) * (1.0 - w);
  // Outside the window every waveform's bump is 0, and so is what it adds.
  if (!(m > e - h && m < e + h) && a == a)
    return s * m;
  const double f = (m > e - h && m < e + h) ? (m - (e - h)) / w : 0.0;
  double b;
  switch (waveform)
  {
  case 0:
    b = SinPiUnit(f);
    break;
  case 1:
    b = f < 0.5 ? 2.0 * f : 1.0 - 2.0 * (f - 0.5);
    break;
  case 2:
    b = (f > 0.0 && f < 0.5) ? 1.0 : 0.0;
    break;
  default:
    b = 0.0;
    break;
  }
  b = b * 0.777 * a;
  if (invert)
    b = -b;
  if (mode == 1 || mode == 3)
  {
    const double boost = 4.0 * a * b;
    return s * (m + (boost < 1.0 ? boost : 1.0));
  }
  return s * (m + b);
}
} // namespace

double DynShaper::ShapeSample(double x, double a) const
{
  return Shape(*this)(x, a);
}

void DynShaper::ProcessBlock(StereoBuffer& io, int count)
{
  if (IsFullyBypassed() || amount == 0.0)
    return;
  if (count <= 0 || count > io.size)
    return;
  const bool preGain = mode == 2 || mode == 3;
  const Shape shape(*this);
  // One frame at the shaping amount c.
  auto frame = [&](int i, double c) {
    double l = io.left[i];
    double r = io.right[i];
    if (preGain)
    {
      l = ClampUnit(5.0 * c * l);
      r = ClampUnit(5.0 * c * r);
    }
    io.left[i] = shape(l, c);
    io.right[i] = shape(r, c);
  };
  RunRampedAmount(smoothedAmount, smoothCoeff, smoothInput, amount, count, 1, frame);
}
} // namespace Halvaren
