#include "units/DynShaper.h"

#include "units/DistortionCurve.h"

#include "units/Pair.h"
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
  // The same for two samples, without branches on them; a must not be 0 nor the width 0.
  QX_SAMPLE_INLINE Pair operator()(Pair x, double a) const;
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

QX_SAMPLE_INLINE Pair Shape::operator()(Pair x, double a) const
{
  const double w = width;
  const double h = w / 2.0;
  const double e = h + (1.0 - a) * (1.0 - w);
  const Pair zero = _mm_setzero_pd();
  const Pair signBit = Splat(-0.0);
  const Pair m = _mm_andnot_pd(signBit, x);
  const Pair s = Select(_mm_cmplt_pd(x, zero), Splat(-1.0), Splat(1.0));
  // Outside the window f is 0, where every waveform's bump is 0.
  const Pair inWindow = _mm_and_pd(_mm_cmpgt_pd(m, Splat(e - h)), _mm_cmplt_pd(m, Splat(e + h)));
  const Pair f = _mm_and_pd(inWindow, (m - Splat(e - h)) / Splat(w));
  Pair b;
  switch (waveform)
  {
  case 0:
    b = SinPi(Select(_mm_cmple_pd(f, Splat(0.5)), f, Splat(1.0) - f));
    break;
  case 1:
    b = Select(_mm_cmplt_pd(f, Splat(0.5)), Splat(2.0) * f, Splat(1.0) - Splat(2.0) * (f - Splat(0.5)));
    break;
  case 2:
    b = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(f, zero), _mm_cmplt_pd(f, Splat(0.5))), Splat(1.0));
    break;
  default:
    b = zero;
    break;
  }
  b = b * Splat(0.777) * Splat(a);
  if (invert)
    b = _mm_xor_pd(b, signBit);
  Pair y;
  if (mode == 1 || mode == 3)
    y = s * (m + _mm_min_pd(Splat(4.0 * a) * b, Splat(1.0)));
  else
    y = s * (m + b);
  // The half-wave the polarity leaves alone passes unchanged.
  if (polarity == 1)
    y = Select(_mm_cmplt_pd(x, zero), x, y);
  else if (polarity == 2)
    y = Select(_mm_cmpge_pd(x, zero), x, y);
  return y;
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
  // A settled stretch: two frames of a channel at a time.
  auto stretch = [&](int from, int to, double c) {
    if (shape.width == 0.0 || c == 0.0)
    {
      for (int i = from; i < to; ++i)
        frame(i, c);
      return;
    }
    const Pair gain = Splat(5.0 * c);
    for (double* x : {io.left, io.right})
    {
      int i = from;
      for (; i + 2 <= to; i += 2)
      {
        Pair v = Load(x + i);
        if (preGain)
          v = ClampUnit(gain * v);
        Store(x + i, shape(v, c));
      }
      for (; i < to; ++i)
        x[i] = shape(preGain ? ClampUnit(5.0 * c * x[i]) : x[i], c);
    }
  };
  RunRampedAmount(smoothedAmount, smoothCoeff, smoothInput, amount, count, 1, frame, stretch);
}
} // namespace Halvaren
