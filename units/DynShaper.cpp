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

// Shape at a fixed amount a (neither a nor the width 0) for two samples at once, without
// branches on them: the constants are worked out once for a stretch of frames, and the
// waveform and the boost are template arguments, so the loop holds no switch. Each lane
// gives what Shape gives for its sample.
class PairShape
{
public:
  PairShape(const Shape& shape, double a)
    : low(Splat(Window(shape, a) - shape.width / 2.0)), high(Splat(Window(shape, a) + shape.width / 2.0)),
      width(Splat(shape.width)), bumpScale(Splat(shape.invert ? -a : a)), boostGain(Splat(4.0 * a)),
      polarity(shape.polarity)
  {
  }

  template <int32_t Waveform, bool Boost>
  QX_SAMPLE_INLINE Pair Apply(Pair x) const
  {
    const Pair zero = _mm_setzero_pd();
    const Pair m = Magnitude(x);
    const Pair s = SignOf(x);
    // Outside the window f is 0, where every waveform's bump is 0.
    const Pair inWindow = _mm_and_pd(_mm_cmpgt_pd(m, low), _mm_cmplt_pd(m, high));
    // Both outside: neither has a bump, and y = s m is the sample itself (a signal spends
    // most of its time outside the window, and neighbouring samples mostly agree).
    if (_mm_movemask_pd(inWindow) == 0)
      return Polarised(x, s * m);
    const Pair f = _mm_and_pd(inWindow, (m - low) / width);
    Pair b;
    if constexpr (Waveform == 0)
      b = SinPi(Select(_mm_cmple_pd(f, Splat(0.5)), f, Splat(1.0) - f));
    else if constexpr (Waveform == 1)
      b = Select(_mm_cmplt_pd(f, Splat(0.5)), Splat(2.0) * f, Splat(1.0) - Splat(2.0) * (f - Splat(0.5)));
    else
      b = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(f, zero), _mm_cmplt_pd(f, Splat(0.5))), Splat(1.0));
    // Negating the amount negates the bump exactly, as inverting it afterwards would.
    b = b * Splat(0.777) * bumpScale;
    Pair y;
    if constexpr (Boost)
      y = s * (m + _mm_min_pd(boostGain * b, Splat(1.0)));
    else
      y = s * (m + b);
    return Polarised(x, y);
  }

private:
  // The half-wave the polarity leaves alone passes unchanged.
  QX_SAMPLE_INLINE Pair Polarised(Pair x, Pair y) const
  {
    if (polarity == 1)
      return Select(_mm_cmplt_pd(x, _mm_setzero_pd()), x, y);
    if (polarity == 2)
      return Select(_mm_cmpge_pd(x, _mm_setzero_pd()), x, y);
    return y;
  }

  // The centre of the window, as Shape computes it.
  static double Window(const Shape& shape, double a)
  {
    const double w = shape.width;
    return w / 2.0 + (1.0 - a) * (1.0 - w);
  }

  Pair low;
  Pair high;
  Pair width;
  Pair bumpScale;
  Pair boostGain;
  int32_t polarity;
};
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
  auto pairs = [&]<int32_t Waveform, bool Boost>(int from, int to, double c) {
    const PairShape pairShape(shape, c);
    const Pair gain = Splat(5.0 * c);
    for (double* x : {io.left, io.right})
    {
      int i = from;
      for (; i + 2 <= to; i += 2)
      {
        Pair v = Load(x + i);
        if (preGain)
          v = ClampUnit(gain * v);
        Store(x + i, pairShape.Apply<Waveform, Boost>(v));
      }
      for (; i < to; ++i)
        x[i] = shape(preGain ? ClampUnit(5.0 * c * x[i]) : x[i], c);
    }
  };
  auto stretch = [&](int from, int to, double c) {
    const bool boost = mode == 1 || mode == 3;
    if (shape.width == 0.0 || c == 0.0 || shape.waveform < 0 || shape.waveform > 2)
    {
      for (int i = from; i < to; ++i)
        frame(i, c);
    }
    else if (shape.waveform == 0)
      boost ? pairs.operator()<0, true>(from, to, c) : pairs.operator()<0, false>(from, to, c);
    else if (shape.waveform == 1)
      boost ? pairs.operator()<1, true>(from, to, c) : pairs.operator()<1, false>(from, to, c);
    else
      boost ? pairs.operator()<2, true>(from, to, c) : pairs.operator()<2, false>(from, to, c);
  };
  RunRampedAmount(smoothedAmount, smoothCoeff, smoothInput, amount, count, 1, frame, stretch);
}
} // namespace Halvaren
